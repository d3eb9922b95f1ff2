/*
 * Guards the control table as data: its size, the uniqueness of keys and host ids, the nesting of
 * groups, the count quoted in the README and the fields of sample records. The first test walks
 * the table in order, because the balance of group starts and ends depends on it. The last
 * compares literal rows by position, so inserting or removing a control means updating the rows
 * after it as well as the count.
 */
#include "controls/ControlTable.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace tolvar;

TEST(ControlTable, HoldsEveryControlWithUniqueKeysAndIds) {
    const auto& table = controlTable();
    ASSERT_EQ(table.size(), 449u);
    std::set<std::string> keys;
    std::set<int> ids;
    int depth = 0;
    for (const auto& record : table) {
        // Group ends carry host ids too, so this check comes before they are skipped.
        EXPECT_TRUE(ids.insert(record.hostId).second) << record.hostId;
        // Group ends share the empty name; without leaving the loop here, the second one would
        // fail the key check as a duplicate.
        if (record.kind == ControlKind::GroupEnd) {
            EXPECT_TRUE(record.name.empty());
            // The depth is compared before it is lowered, so an end with no open group sees 0 and
            // fails, even if a later start would bring the total back to 0.
            EXPECT_GT(depth--, 0);
            continue;
        }
        if (record.kind == ControlKind::GroupStart) ++depth;
        EXPECT_TRUE(keys.insert(record.name).second) << record.name;
        EXPECT_LE(record.shownName().size(), 26u) << record.name;
    }
    EXPECT_EQ(depth, 0);
}

// The README's first paragraph gives the panel's size; it follows the table.
TEST(ControlTable, ReadmeCountsTheTablesControls) {
    // The text is kept in a variable because the match holds iterators into it and is read after
    // the search.
    const std::string content = testsupport::readText(std::string(TOLVAR_SOURCE_DIR) + "/README.md");
    std::smatch match;
    // The pattern accepts any whitespace between the words, so the sentence may wrap across lines.
    // The assertion ends the test when nothing matches; std::stoul would throw on the empty group.
    ASSERT_TRUE(std::regex_search(content, match, std::regex(R"(panel of\s+(\d+)\s+controls)")));
    EXPECT_EQ(std::stoul(match[1].str()), controlTable().size());
}

// One record of each kind and family, every field as the panel and saved projects rely on it.
TEST(ControlTable, RecordsCarryTheirRangesDefaultsIdsAndCaptions) {
    struct Row {
        // Counted from 0, one less than the host index. The host id is a third number that need
        // not rise with position: Midtones at 151 has id 2106, while the group end at 156 has
        // 1099.
        int position;
        ControlKind kind;
        const char* key;
        double minimum, maximum, defaultValue;
        int precision, hostId;
        bool hidden;
        const char* shown;
        const char* label;
        CustomKind customKind;
    };
    using K = ControlKind;
    using C = CustomKind;
    // A checkbox can have an empty shown name and its text in the label, as Basic On does with
    // Active. A popup's label holds its choices joined by bars, and its maximum of 0 lies below
    // its minimum of 1, so that pair is no range to clamp a value to.
    const Row rows[] = {
        {0, K::GroupStart, "Master Curve", 0, 0, 0, 0, 100, true, "Master Curve", "", C::None},
        {36, K::Slider, "Red Points", 2, 16, 2, 0, 201, true, "Red Points", "", C::None},
        {138, K::Slider, "Blue Out 16", 0, 1, 1, 4, 441, true, "Blue Out 16", "", C::None},
        {107, K::Slider, "Blue In 1", 0, 1, 0, 4, 410, true, "Blue In 1", "", C::None},
        {141, K::Checkbox, "Basic On", 0, 1, 1, 0, 1001, false, "", "Active", C::None},
        {145, K::Slider, "Basic Saturation", 0, 200, 100, 1, 1004, false, "Saturation", "", C::None},
        {151, K::Slider, "Midtones", -100, 100, 0, 1, 2106, false, "Midtones", "", C::None},
        {156, K::GroupEnd, "", 0, 0, 0, 0, 1099, false, "", "", C::None},
        {165, K::CustomControl, "Tint Wheels", 0, 0, 0, 0, 2212, false, "", "", C::TintWheels},
        {168, K::Slider, "Shadow Tint X", -1, 1, 0, 3, 1107, false, "Shadow Tint X", "", C::None},
        {183, K::CustomControl, "Hue vs Sat Curve", 0, 0, 0, 0, 2220, false, "", "", C::HueVsSatCurve},
        {184, K::ColorPicker, "Hue vs Sat Selector", 0, 0, 0, 0, 2246, true, "Hue (vs Sat) Selector", "", C::None},
        {186, K::Slider, "Hue vs Sat In 1", 0, 1, 0, 4, 1310, true, "Hue vs Sat In 1", "", C::None},
        {256, K::ColorPicker, "Hue vs Luma Selector", 0, 0, 0, 0, 2248, false, "Hue (vs Luma) Selector", "", C::None},
        {293, K::Slider, "Luma vs Sat Points", 0, 16, 0, 0, 1602, true, "Luma vs Sat Points", "", C::None},
        {361, K::Slider, "Sat vs Sat Out 16", 0, 1, 0.5, 4, 1741, true, "Sat vs Sat Out 16", "", C::None},
        {367, K::Checkbox, "Wheel Values", 0, 1, 0, 0, 2227, true, "Wheel Values", "", C::None},
        {376, K::Slider, "Highlights Wheel Level", -1, 1, 0, 3, 1810, true, "Highlights Wheel Level", "", C::None},
        {382, K::ColorPicker, "Key Set Color", 0, 0, 0, 0, 2241, false, "Set color", "", C::None},
        {387, K::Slider, "Key Mask Mode", 0, 2, 0, 0, 1920, true, "Key Mask Mode", "", C::None},
        {388, K::Popup, "Key Mask", 1, 0, 1, 0, 2244, false, "", "Color/Gray|Color/Black|White/Black", C::None},
        {390, K::Button, "Key Reset", 0, 0, 0, 0, 2245, false, "", "Reset", C::None},
        {392, K::Checkbox, "Key H On", 0, 1, 1, 0, 1902, false, "Key H On", "", C::None},
        {406, K::Slider, "Key L High Soft", 0, 1, 0, 3, 1916, false, "Key L High Soft", "", C::None},
        {411, K::Slider, "Key Blur", 0, 30, 0, 1, 1918, false, "Blur", "", C::None},
        {424, K::Checkbox, "HSL Three Wheels", 0, 1, 0, 0, 1930, false, "", "Three Wheels", C::None},
        {439, K::Slider, "Vignette Amount", -5, 5, 0, 2, 2002, false, "Amount", "", C::None},
        {444, K::Slider, "Snapshot", 0, 1e9, 0, 0, 2101, true, "Snapshot", "", C::None},
        {447, K::Checkbox, "Effect On", 0, 1, 1, 0, 2104, true, "Effect On", "", C::None},
        {448, K::Slider, "Log", 0, 100, 0, 1, 2105, true, "Log", "", C::None},
    };
    const auto& table = controlTable();
    for (const Row& row : rows) {
        // at() throws for a position past the end instead of reading beyond the table. The next
        // two checks report the position, which still locates the record when a shift has put
        // another control there.
        const ControlRecord& r = table.at(row.position);
        EXPECT_EQ(r.kind, row.kind) << row.position;
        EXPECT_EQ(r.name, row.key) << row.position;
        EXPECT_EQ(r.minimum, row.minimum) << row.key;
        EXPECT_EQ(r.maximum, row.maximum) << row.key;
        EXPECT_EQ(r.defaultValue, row.defaultValue) << row.key;
        EXPECT_EQ(r.precision, row.precision) << row.key;
        EXPECT_EQ(r.hostId, row.hostId) << row.key;
        EXPECT_EQ(r.hidden, row.hidden) << row.key;
        EXPECT_EQ(r.shownName(), row.shown) << row.key;
        EXPECT_EQ(r.label, row.label) << row.key;
        EXPECT_EQ(r.customKind, row.customKind) << row.key;
    }
}
