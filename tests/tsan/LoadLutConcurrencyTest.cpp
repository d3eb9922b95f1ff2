// Several render threads asking for tables at once while files are replaced; built and run under
// ThreadSanitizer by `make tsan`, and as a plain test elsewhere.
#include "lut/LutCache.h"

#include "tests/lut/LutFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

using namespace tolvar;
using lutfiles::kCube2;
using lutfiles::kShaperAndCube2;

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 300;

// Writes a file under a temporary name and renames it into place, as a LUT folder is filled.
void replace(const lutfiles::LutFolder& folder, int number, const std::string& text) {
    const auto temporary = folder.path() / (std::to_string(number) + ".tmp");
    lutfiles::writeFile(temporary, text);
    std::filesystem::rename(temporary, folder.file(number));
}

// A table handed out is whole: one of the two texts written, never a mix. (A file replaced between its
// stat and its read may give nothing, which is allowed.)
bool isWhole(const Lut& lut) {
    return (lut.n1 == 0 && lut.n3 == 2 && lut.data.size() == 24) ||
           (lut.n1 == 4 && lut.n3 == 2 && lut.data.size() == 36);
}

}  // namespace

TEST(LoadLutConcurrency, ThreadsShareTheCacheWhileFilesChange) {
    const lutfiles::LutFolder folder("concurrent");
    for (int number = 1; number <= 6; ++number) folder.write(number, kCube2);
    folder.write(7, "refused");

    // Every request re-examines the file (time moves 3 s a round) and only 4 entries fit, so threads
    // meet in the stat, the read, the store and the eviction.
    LutCache small(4);
    std::atomic<int> broken{0};
    std::atomic<int> served{0};
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        for (int round = 0; writing; ++round) replace(folder, 1 + round % 6, round % 2 ? kShaperAndCube2 : kCube2);
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
        readers.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const int number = 1 + (round + t) % 8;  // 8: no file at all
                for (const auto& lut : {small.load(number, 3.0 * round), loadLut(number)}) {
                    if (lut && (number > 6 || !isWhole(*lut))) ++broken;
                    if (lut) ++served;
                }
            }
        });
    }
    for (auto& reader : readers) reader.join();
    writing = false;
    writer.join();

    EXPECT_EQ(broken.load(), 0);
    EXPECT_GT(served.load(), 0);
    EXPECT_LE(small.entryCount(), 4u);
}
