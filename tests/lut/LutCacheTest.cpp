#include "lut/LutCache.h"

#include "tests/lut/LutFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace tolvar;
using lutfiles::kCube2;
using lutfiles::kShaperAndCube2;
using lutfiles::LutFolder;

namespace {

// Restores one environment variable when it goes out of scope.
class SavedEnv {
public:
    explicit SavedEnv(const char* name) : name_(name) {
        if (const char* value = std::getenv(name)) value_ = value;
    }
    ~SavedEnv() {
        if (value_)
            ::setenv(name_, value_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> value_;
};

}  // namespace

TEST(LutPath, PrefersTheLutFolderVariableThenHome) {
    const SavedEnv savedDir("TOLVAR_LUT_DIR");
    const SavedEnv savedHome("HOME");

    ::setenv("TOLVAR_LUT_DIR", "/luts/", 1);
    ::setenv("HOME", "/home/grader", 1);
    EXPECT_EQ(lutPath(5), "/luts//5.lut");  // the slash is always added

    ::setenv("TOLVAR_LUT_DIR", "", 1);
    EXPECT_EQ(lutPath(17), "/home/grader/Library/Application Support/TolvarColor/LUTs/17.lut");

    ::unsetenv("TOLVAR_LUT_DIR");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(lutPath(17), std::nullopt);
}

TEST(LutCache, NumbersBelowOneGiveNothingAndLeaveTheCacheAlone) {
    const LutFolder folder("below-one");
    folder.write(0, kCube2);
    LutCache cache;
    EXPECT_EQ(cache.load(0, 10.0), nullptr);
    EXPECT_EQ(cache.load(-3, 10.0), nullptr);
    EXPECT_EQ(cache.entryCount(), 0u);
    EXPECT_EQ(loadLut(0), nullptr);
}

TEST(LutCache, AnswersFromMemoryForTwoSecondsThenNoticesAReplacedFile) {
    const LutFolder folder("replaced");
    folder.write(3, kCube2);
    LutCache cache;
    const auto first = cache.load(3, 10.0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->n1, 0);

    folder.write(3, kShaperAndCube2);
    EXPECT_EQ(cache.load(3, 11.99), first);

    const auto second = cache.load(3, 12.0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->n1, 4);
    EXPECT_GT(second->serial, first->serial);
}

TEST(LutCache, RereadsAFileOnlyWhenItsStampChanges) {
    const LutFolder folder("stamp");
    // A refused text and a valid one of the same size: only the stamp tells them apart.
    std::string refused = kCube2;
    refused.replace(refused.find("1 1 1"), 5, "1 1 x");
    folder.write(4, refused);
    const auto stamp = std::filesystem::last_write_time(folder.file(4));

    LutCache cache;
    EXPECT_EQ(cache.load(4, 10.0), nullptr);

    folder.write(4, kCube2);
    std::filesystem::last_write_time(folder.file(4), stamp);
    EXPECT_EQ(cache.load(4, 13.0), nullptr);  // same time and size: not read again

    std::filesystem::last_write_time(folder.file(4), stamp + std::chrono::seconds(1));
    const auto lut = cache.load(4, 16.0);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(cache.load(4, 19.0), lut);  // examined again, unchanged: the same table
}

TEST(LutCache, LooksForAMissingFileAgainAfterTwoSeconds) {
    const LutFolder folder("missing");
    LutCache cache;
    EXPECT_EQ(cache.load(8, 10.0), nullptr);
    folder.write(8, kCube2);
    EXPECT_EQ(cache.load(8, 11.0), nullptr);
    EXPECT_NE(cache.load(8, 12.5), nullptr);

    std::filesystem::remove(folder.file(8));
    std::filesystem::create_directory(folder.file(8));  // not a regular file
    EXPECT_EQ(cache.load(8, 15.0), nullptr);
}

TEST(LutCache, DropsTheLeastRecentlyAskedBeyondFortyEightEntries) {
    const LutFolder folder("count");
    for (int number = 1; number <= 49; ++number) folder.write(number, kCube2);
    LutCache cache;
    std::vector<std::shared_ptr<const Lut>> first(50);
    for (int number = 1; number <= 48; ++number) first[number] = cache.load(number, number);
    EXPECT_EQ(cache.load(1, 100.0), first[1]);  // asked again: now the most recent but one

    ASSERT_NE(cache.load(49, 101.0), nullptr);
    EXPECT_EQ(cache.entryCount(), 48u);
    EXPECT_EQ(cache.load(1, 101.5), first[1]);  // still cached
    EXPECT_NE(cache.load(2, 101.5), first[2]);  // dropped, so read again
}

TEST(LutCache, NeverDropsTheNumberJustStoredAndBreaksTiesBySmallerNumber) {
    const LutFolder folder("order");
    for (int number = 1; number <= 6; ++number) folder.write(number, kCube2);

    LutCache stale(2);
    const auto one = stale.load(1, 10.0);
    const auto two = stale.load(2, 11.0);
    // Stored with the oldest time (a thread that read its clock early), yet it stays; 1 goes.
    const auto three = stale.load(3, 5.0);
    EXPECT_EQ(stale.load(3, 6.0), three);
    EXPECT_EQ(stale.load(2, 11.5), two);
    EXPECT_NE(stale.load(1, 11.5), one);

    LutCache tied(2);
    const auto five = tied.load(5, 10.0);
    const auto four = tied.load(4, 10.0);
    tied.load(6, 10.0);
    EXPECT_EQ(tied.load(5, 10.5), five);
    EXPECT_NE(tied.load(4, 10.5), four);
}

TEST(LutCache, KeepsTheTableBytesWithinItsLimit) {
    const LutFolder folder("bytes");
    folder.write(1, kCube2);           // 24 values, 96 bytes
    folder.write(2, kCube2);
    folder.write(3, kShaperAndCube2);  // 36 values, 144 bytes
    folder.write(4, "refused");

    LutCache cache(LutCache::kMaxEntries, 250);
    const auto one = cache.load(1, 10.0);
    const auto two = cache.load(2, 11.0);
    EXPECT_EQ(cache.load(4, 11.5), nullptr);  // an entry without a table counts nothing
    EXPECT_EQ(cache.entryCount(), 3u);

    // 96 + 96 + 144 is over: the least recently asked go until it fits (the empty entry 4 is newer).
    ASSERT_NE(cache.load(3, 12.0), nullptr);
    EXPECT_EQ(cache.entryCount(), 3u);
    EXPECT_EQ(cache.load(2, 12.5), two);
    EXPECT_NE(cache.load(1, 12.5), one);

    // A table larger than the whole limit is still kept while it is the one just stored.
    LutCache tiny(LutCache::kMaxEntries, 50);
    const auto alone = tiny.load(1, 10.0);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(tiny.load(1, 11.0), alone);
}

TEST(LoadLut, ServesTheProcessWideCacheAndNoticesAReplacedFileAfterTwoSeconds) {
    const LutFolder folder("process");
    constexpr int64_t kNumber = 21;  // unused by any other test of this process
    folder.write(kNumber, kCube2);
    const auto first = loadLut(kNumber);
    ASSERT_NE(first, nullptr);

    folder.write(kNumber, kShaperAndCube2);
    EXPECT_EQ(loadLut(kNumber), first);

    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const auto second = loadLut(kNumber);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->n1, 4);
    EXPECT_GT(second->serial, first->serial);
}
