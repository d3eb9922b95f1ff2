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
