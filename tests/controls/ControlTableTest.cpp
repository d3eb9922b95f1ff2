#include "controls/ControlTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace tolvar;

TEST(ControlTable, HoldsEveryControlWithUniqueKeysAndIds) {
    const auto& table = controlTable();
    ASSERT_EQ(table.size(), 449u);
    std::set<std::string> keys;
    std::set<int> ids;
    int depth = 0;
    for (const auto& record : table) {
        EXPECT_TRUE(ids.insert(record.hostId).second) << record.hostId;
        if (record.kind == ControlKind::GroupEnd) {
            EXPECT_TRUE(record.name.empty());
            EXPECT_GT(depth--, 0);
            continue;
        }
        if (record.kind == ControlKind::GroupStart) ++depth;
        EXPECT_TRUE(keys.insert(record.name).second) << record.name;
        EXPECT_LE(record.shownName().size(), 26u) << record.name;
    }
    EXPECT_EQ(depth, 0);
}
