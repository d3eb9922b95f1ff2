// What the stages make of each 8-bit input colour a frame meets, under one frame's settings. Exact by
// construction: an entry holds what the stages produced for its colour, and a colour not found is rendered
// again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace tolvar {

// The memory of a table whose settings are gone, kept for the next table of the same size, which takes it
// instead of new memory whose pages the system would have to find and clear again. Every word of such memory
// starts with the tag of the table that wrote it.
struct TaggedMemory {
    uint32_t* words = nullptr;
    uint32_t tag = 0;  // 1..kLastTag while words are held; memory never written holds 0
};
constexpr uint32_t kLastTag = 255;
// Memory of `bytes` bytes whose words carry tags below the returned tag (zero-filled when new, cleared once
// every tag has been used); words null when none can be had.
TaggedMemory takeTaggedMemory(size_t bytes);
// Hands memory on to the next table of its size, or frees it when one is waiting already.
void leaveTaggedMemory(size_t bytes, TaggedMemory memory);
// Frees the memory tables left behind, so that a measurement of working memory starts from nothing.
void releaseLeftBehindColours();

// A colour's red, green and blue bits interleaved (0xRRGGBB in, bit k of red at bit 3k + 2): the place of
// its entry in a table of every colour, where neighbouring colours (a picture's gradients, its grain) then
// share memory.
inline uint32_t interleavedColour(uint32_t colour) {
    // Bit k of a byte moved to bit 3k.
    static constexpr std::array<uint32_t, 256> kSpread = [] {
        std::array<uint32_t, 256> spread{};
        for (uint32_t v = 0; v < 256; ++v)
            for (uint32_t bit = 0; bit < 8; ++bit) spread[v] |= ((v >> bit) & 1u) << (3 * bit);
        return spread;
    }();
    return kSpread[colour >> 16] << 2 | kSpread[(colour >> 8) & 0xFF] << 1 | kSpread[colour & 0xFF];
}

// Colours packed 0xRRGGBB, each with 24 bits (its head) and Words words of its own, one entry per possible colour in the order of
// their interleaved bits (interleavedColour); the system gives pages only where colours are met. Threads share
// the table without locks: an entry's words are written, then published by its key, and every thread that
// keeps a colour keeps the same words (the stages' results for it), so a reader that finds the key finds them
// whole, whichever thread's they are.
template <int Words>
class ColourTable {
public:
    using Payload = std::array<uint32_t, Words>;
    static constexpr size_t kColours = size_t{1} << 24;

    ColourTable() = default;
    ~ColourTable() {
        if (slots_ != nullptr) leaveTaggedMemory(kBytes, {reinterpret_cast<uint32_t*>(slots_), tag_});
    }
    ColourTable(const ColourTable&) = delete;
    ColourTable& operator=(const ColourTable&) = delete;

    // Takes the memory on first use, once whichever thread comes first; false when none can be had.
    bool reserve() {
        std::call_once(reserved_, [this] {
            const TaggedMemory memory = takeTaggedMemory(kBytes);
            slots_ = reinterpret_cast<Slot*>(memory.words);
            tag_ = memory.tag;
        });
        return slots_ != nullptr;
    }

    // What is kept for a colour (head, below 2^24, and words); false when it has none (always before reserve).
    bool find(uint32_t colour, uint32_t& head, Payload& words) const {
        if (slots_ == nullptr) return false;
        const Slot& slot = slots_[slotOf(colour)];
        const uint32_t key = __atomic_load_n(&slot.key, __ATOMIC_ACQUIRE);
        if (key >> kHeadBits != tag_) return false;
        head = key & kHeadMask;
        for (int k = 0; k < Words; ++k) words[static_cast<size_t>(k)] = __atomic_load_n(&slot.words[k], __ATOMIC_RELAXED);
        return true;
    }

    // Keeps what a colour has: the words first, then the key that publishes them with the head.
    void keep(uint32_t colour, uint32_t head, const Payload& words) {
        Slot& slot = slots_[slotOf(colour)];
        for (int k = 0; k < Words; ++k) __atomic_store_n(&slot.words[k], words[static_cast<size_t>(k)], __ATOMIC_RELAXED);
        __atomic_store_n(&slot.key, tag_ << kHeadBits | (head & kHeadMask), __ATOMIC_RELEASE);
    }

private:
    // A key holds the tag of the table that wrote the entry above the head: tags are 1..kLastTag, memory never
    // written holds 0.
    static constexpr uint32_t kHeadBits = 24;
    static constexpr uint32_t kHeadMask = (1u << kHeadBits) - 1;
    struct Slot {
        uint32_t key;
        uint32_t words[Words];
    };
    static_assert((sizeof(Slot) & (sizeof(Slot) - 1)) == 0, "a slot fills a power-of-two size");
    static constexpr size_t kBytes = kColours * sizeof(Slot);

    static uint32_t slotOf(uint32_t colour) { return interleavedColour(colour); }

    std::once_flag reserved_;
    Slot* slots_ = nullptr;
    uint32_t tag_ = 0;
};

}  // namespace tolvar
