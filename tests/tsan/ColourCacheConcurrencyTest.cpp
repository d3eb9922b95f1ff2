// Several row tasks filling and reading one colour cache at once, without locks; built and run under
// ThreadSanitizer by `make tsan`, and as a plain test elsewhere.
#include "processor/ColourCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace tolvar;

namespace {

// Four threads, as row tasks of one frame, each meeting 200,000 colours (some the others meet too):
// meet(colour) for each.
template <class Meet>
void onFourThreads(Meet meet) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&meet, t] {
            for (uint32_t i = 0; i < 200'000; ++i) meet((i * 40503u + static_cast<uint32_t>(t)) & 0xFFFFFFu);
        });
    for (auto& thread : threads) thread.join();
}

}  // namespace

TEST(ColourCacheConcurrency, ThreadsKeepAndFindTheSameColoursWhole) {
    ColourCache cache;
    ASSERT_TRUE(cache.reserve());
    // Every thread renders the same colours to the same values, as row tasks of one frame do.
    const auto renderedOf = [](uint32_t colour) { return (colour * 2654435761u) & 0xFFFFFFu; };
    std::atomic<int> wrong{0};
    onFourThreads([&](uint32_t colour) {
        const uint32_t entry = cache.entry(colour);
        if (cache.filled(entry)) {
            wrong += ColourCache::renderedOf(entry) != renderedOf(colour);
        } else {
            cache.keep(colour, renderedOf(colour));
        }
    });
    EXPECT_EQ(wrong, 0);
    const ColourCache unreserved;
    EXPECT_FALSE(unreserved.filled(unreserved.entry(0x123456))) << "an unreserved cache finds nothing";
}

// Entries of several words, as the colours before a vignette are kept: a thread that finds a colour other
// threads are keeping finds its words whole, never part written.
TEST(ColourCacheConcurrency, ThreadsFindEntriesOfSeveralWordsWhole) {
    ColourTable<7> table;
    ASSERT_TRUE(table.reserve());
    const auto wordOf = [](uint32_t colour, int k) { return colour * 2654435761u + static_cast<uint32_t>(k); };
    std::atomic<int> wrong{0};
    onFourThreads([&](uint32_t colour) {
        ColourTable<7>::Payload words;
        uint32_t head = 0;
        if (table.find(colour, head, words)) {
            wrong += head != (colour ^ 0xABCDEF);
            for (int k = 0; k < 7; ++k) wrong += words[static_cast<size_t>(k)] != wordOf(colour, k);
            return;
        }
        for (int k = 0; k < 7; ++k) words[static_cast<size_t>(k)] = wordOf(colour, k);
        table.keep(colour, colour ^ 0xABCDEF, words);
    });
    EXPECT_EQ(wrong, 0);
}
