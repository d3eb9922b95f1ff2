// The rendered 8-bit colour of every 8-bit input colour met so far under one frame's settings, for frames
// whose path is a pure function of the input colour. Exact by construction: an entry holds the bytes the
// stages produced for that colour. On video the next frames bring mostly colours already met.
#pragma once

#include "processor/ColourTable.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace tolvar {

struct FramePlan;

// True when a pixel's output depends on its own colour alone: no sharpen detail, no refined mask and no
// vignette (each reads neighbours or the pixel's place), or the mask view in place of the vignette.
bool colourIsEnough(const FramePlan& plan);
// True when everything before the vignette depends on a pixel's colour alone, and the vignette is at work.
bool colourIsEnoughBeforeVignette(const FramePlan& plan);

// For each colour, what the vignette reads of it as the steps before it left it: its light, red, green and blue
// as floats, with the 8-bit colour those steps give (0xRRGGBB, the entry's head) where the vignette leaves it
// alone.
using BeforeVignetteColours = ColourTable<3>;

// One entry per possible colour (2^24 words, 64 MiB of address space at most; the system gives pages only where
// colours are met). Threads share it without locks: an entry is one word, written whole, and two threads
// that keep the same colour keep the same value. An entry carries the tag of the cache that wrote it, so that
// the memory of a cache whose settings are gone serves the next one without being cleared.
class ColourCache {
public:
    ColourCache() = default;
    ~ColourCache();
    ColourCache(const ColourCache&) = delete;
    ColourCache& operator=(const ColourCache&) = delete;

    // Colours are packed 0xRRGGBB. A row reads the entries of a batch of colours before it looks at any, so
    // that the memory reads overlap.
    // Before reserve, every entry reads as not filled.
    uint32_t entry(uint32_t colour) const {
        return entries_ == nullptr ? 0 : __atomic_load_n(&entries_[slotOf(colour)], __ATOMIC_RELAXED);
    }
    bool filled(uint32_t entry) const { return tag_ != 0 && entry >> kColourBitCount == tag_; }
    static uint32_t renderedOf(uint32_t entry) { return entry & kColourBits; }
    void keep(uint32_t colour, uint32_t rendered) {
        __atomic_store_n(&entries_[slotOf(colour)], rendered | tag_ << kColourBitCount, __ATOMIC_RELAXED);
    }

    // Reserves the entries on first use, once whichever thread comes first: the memory a cache left behind,
    // or new memory; false when none can be had (frames then render without the cache).
    bool reserve();

    // The colours of frames with a vignette, kept apart: reserved on their first use.
    BeforeVignetteColours& beforeVignette() { return beforeVignette_; }

private:
    static constexpr uint32_t kColourBitCount = 24;
    static constexpr uint32_t kColourBits = (1u << kColourBitCount) - 1;

    static uint32_t slotOf(uint32_t colour) { return interleavedColour(colour); }

    std::once_flag reserved_;
    uint32_t* entries_ = nullptr;
    uint32_t tag_ = 0;  // 1..255 while entries are held; entries never written hold 0
    BeforeVignetteColours beforeVignette_;
};


}  // namespace tolvar
