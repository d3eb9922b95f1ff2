// Replays the fuzzer's seed corpus through the reader: files named valid-* must give a table, invalid-*
// must be refused, and none may crash (the sanitizer build checks the rest).
#include "lut/CubeReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tolvar;

TEST(CubeCorpus, EverySeedGivesItsExpectedAnswer) {
    int seeds = 0;
    for (const auto& file : std::filesystem::directory_iterator(TOLVAR_FUZZ_CORPUS "/cube")) {
        std::ifstream in(file.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string name = file.path().filename().string();
        const bool valid = name.starts_with("valid-");
        ASSERT_TRUE(valid || name.starts_with("invalid-")) << name;
        EXPECT_EQ(parseCube(bytes.str()) != nullptr, valid) << name;
        ++seeds;
    }
    EXPECT_GT(seeds, 0);
}
