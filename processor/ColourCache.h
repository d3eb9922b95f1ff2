// The rendered 8-bit colour of every 8-bit input colour met so far under one frame's settings, for frames
// whose path is a pure function of the input colour. Exact by construction: an entry holds the bytes the
// stages produced for that colour. On video the next frames bring mostly colours already met.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

namespace tolvar {

struct FramePlan;

// True when a pixel's output depends on its own colour alone: no sharpen detail, no refined mask and no
// vignette (each reads neighbours or the pixel's place).
bool colourIsEnough(const FramePlan& plan);

// One entry per possible colour (2^24 words, 64 MiB of address space at most; the system gives pages only where
// colours are met). Threads share it without locks: an entry is one word, written whole, and two threads
// that keep the same colour keep the same value.
class ColourCache {
public:
    // Colours are packed 0xRRGGBB. A row looks up a batch of entries before it reads any, so that the
    // memory reads overlap.
    uint32_t entry(uint32_t colour) const { return __atomic_load_n(&entries_[slotOf(colour)], __ATOMIC_RELAXED); }
    static bool filled(uint32_t entry) { return (entry & kFilled) != 0; }
    static uint32_t renderedOf(uint32_t entry) { return entry & kColourBits; }
    void keep(uint32_t colour, uint32_t rendered) {
        __atomic_store_n(&entries_[slotOf(colour)], rendered | kFilled, __ATOMIC_RELAXED);
    }

    // Reserves the entries on first use, once whichever thread comes first; false when the memory cannot be
    // had (frames then render without the cache).
    bool reserve();

private:
    static constexpr uint32_t kFilled = 1u << 24;
    static constexpr uint32_t kColourBits = kFilled - 1;

    // Red, green and blue bits interleaved, so that neighbouring colours (a picture's gradients, its grain)
    // share memory pages.
    static uint32_t slotOf(uint32_t colour) {
        return kSpread[colour >> 16] << 2 | kSpread[(colour >> 8) & 0xFF] << 1 | kSpread[colour & 0xFF];
    }
    // Bit k of a byte moved to bit 3k.
    static constexpr std::array<uint32_t, 256> kSpread = [] {
        std::array<uint32_t, 256> spread{};
        for (uint32_t v = 0; v < 256; ++v)
            for (uint32_t bit = 0; bit < 8; ++bit) spread[v] |= ((v >> bit) & 1u) << (3 * bit);
        return spread;
    }();

    struct Free {
        void operator()(uint32_t* entries) const;
    };
    std::once_flag reserved_;
    std::unique_ptr<uint32_t[], Free> entries_;
};

}  // namespace tolvar
