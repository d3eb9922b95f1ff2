// The colour cache hands out only what it kept itself, also in memory that an earlier cache left behind,
// through every reuse of that memory (its tags run out and it is cleared).
#include "processor/ColourCache.h"

#include <gtest/gtest.h>

#include <memory>

using tolvar::ColourCache;

TEST(ColourCache, NeverHandsOutTheColoursOfTheCacheBefore) {
    constexpr uint32_t kColour = 0x4080C0, kNeighbour = 0x4080C1;
    for (uint32_t generation = 0; generation < 600; ++generation) {
        auto cache = std::make_unique<ColourCache>();
        ASSERT_TRUE(cache->reserve());
        ASSERT_FALSE(cache->filled(cache->entry(kColour))) << "generation " << generation;
        ASSERT_FALSE(cache->filled(cache->entry(kNeighbour))) << "generation " << generation;
        const uint32_t rendered = generation * 0x010203 & 0xFFFFFF;
        cache->keep(kColour, rendered);
        const uint32_t entry = cache->entry(kColour);
        ASSERT_TRUE(cache->filled(entry));
        EXPECT_EQ(ColourCache::renderedOf(entry), rendered);
        EXPECT_FALSE(cache->filled(cache->entry(kNeighbour)));
    }
}

TEST(ColourCache, TwoCachesAliveKeepTheirOwnMemory) {
    ColourCache first, second;
    ASSERT_TRUE(first.reserve());
    ASSERT_TRUE(second.reserve());
    first.keep(0x102030, 0xABCDEF);
    EXPECT_FALSE(second.filled(second.entry(0x102030)));
    second.keep(0x102030, 0x123456);
    EXPECT_EQ(ColourCache::renderedOf(first.entry(0x102030)), 0xABCDEFu);
}

// A table of three words a colour, as tables of the colours before a vignette: through every reuse of its
// memory it hands out only what it kept itself, each colour its own.
TEST(ColourTable, FindsOnlyTheWordsItKept) {
    using Table = tolvar::ColourTable<3>;
    const auto wordsOf = [](uint32_t colour, uint32_t generation) {
        return Table::Payload{colour, colour ^ generation, ~colour};
    };
    Table::Payload found;
    uint32_t head = 0;
    for (uint32_t generation = 0; generation < 300; ++generation) {
        auto table = std::make_unique<Table>();
        ASSERT_TRUE(table->reserve());
        ASSERT_FALSE(table->find(0x4080C0, head, found)) << "generation " << generation;
        table->keep(0x4080C0, generation, wordsOf(0x4080C0, generation));
        ASSERT_TRUE(table->find(0x4080C0, head, found));
        EXPECT_EQ(found, wordsOf(0x4080C0, generation));
        EXPECT_EQ(head, generation);
        EXPECT_FALSE(table->find(0x4080C1, head, found));
    }
    Table table;
    ASSERT_TRUE(table.reserve());
    constexpr uint32_t kColours = 200'000;
    const auto colourOf = [](uint32_t i) { return (i * 2654435761u) & 0xFFFFFF; };
    for (uint32_t i = 0; i < kColours; i += 2) table.keep(colourOf(i), colourOf(i) ^ 0xFFFFFF, wordsOf(colourOf(i), 0));
    for (uint32_t i = 0; i < kColours; ++i) {
        ASSERT_EQ(table.find(colourOf(i), head, found), i % 2 == 0) << std::hex << colourOf(i);
        if (i % 2 == 0) {
            ASSERT_EQ(found, wordsOf(colourOf(i), 0)) << std::hex << colourOf(i);
            ASSERT_EQ(head, colourOf(i) ^ 0xFFFFFF) << std::hex << colourOf(i);
        }
    }
}
