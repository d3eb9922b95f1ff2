// What the stages make of each 8-bit input colour a frame meets, under one frame's settings, in a table
// sized to the colours a frame holds (a few hundred thousand on footage) rather than to every possible
// colour, so that it stays near the processor. Exact by construction: an entry holds what the stages
// produced for its colour, and a colour not found is rendered again.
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

// Colours packed 0xRRGGBB, each with Words words of its own. Threads share the table without locks: an entry
// is claimed, written and then published by its key, and never changes while the table lives, so a reader
// that finds the key finds the words whole. Two threads keeping one colour may both keep it; both hold the
// same words.
template <int Words>
class HashedColours {
public:
    using Payload = std::array<uint32_t, Words>;
    static constexpr int kSlotBits = 20;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;

    HashedColours() = default;
    ~HashedColours() {
        if (slots_ != nullptr) leaveTaggedMemory(kBytes, {reinterpret_cast<uint32_t*>(slots_), tag_});
    }
    HashedColours(const HashedColours&) = delete;
    HashedColours& operator=(const HashedColours&) = delete;

    // Takes the memory on first use, once whichever thread comes first; false when none can be had.
    bool reserve() {
        std::call_once(reserved_, [this] {
            const TaggedMemory memory = takeTaggedMemory(kBytes);
            slots_ = reinterpret_cast<Slot*>(memory.words);
            tag_ = memory.tag;
        });
        return slots_ != nullptr;
    }

    // Asks for the memory where a colour's probe starts: a row asks for a block of colours before it looks for
    // any, so that their reads from memory overlap.
    void prefetch(uint32_t colour) const {
        if (slots_ != nullptr) __builtin_prefetch(&slots_[firstSlot(colour)]);
    }

    // The words kept for a colour, or null (always before reserve).
    const uint32_t* find(uint32_t colour) const {
        if (slots_ == nullptr) return nullptr;
        const uint32_t key = keyOf(colour);
        for (size_t probe = 0, at = firstSlot(colour); probe < kProbes; ++probe, at = nextSlot(at)) {
            const uint32_t held = __atomic_load_n(&slots_[at].key, __ATOMIC_ACQUIRE);
            if (held == key) return slots_[at].words;
            if (isFree(held)) return nullptr;  // colours are kept in the first free slot of their probe
        }
        return nullptr;
    }

    // Keeps the words of a colour in the first free slot of its probe, unless it is there or the probe is full.
    void keep(uint32_t colour, const Payload& words) {
        const uint32_t key = keyOf(colour);
        for (size_t probe = 0, at = firstSlot(colour); probe < kProbes; ++probe, at = nextSlot(at)) {
            Slot& slot = slots_[at];
            uint32_t held = __atomic_load_n(&slot.key, __ATOMIC_ACQUIRE);
            if (held == key) return;
            if (!isFree(held) ||
                !__atomic_compare_exchange_n(&slot.key, &held, kClaimed, false, __ATOMIC_ACQUIRE, __ATOMIC_RELAXED))
                continue;
            for (int k = 0; k < Words; ++k) slot.words[k] = words[static_cast<size_t>(k)];
            __atomic_store_n(&slot.key, key, __ATOMIC_RELEASE);
            return;
        }
    }

private:
    static constexpr size_t kProbes = 16;
    static constexpr uint32_t kClaimed = 1;  // tag 0: being written, counted as taken
    struct Slot {
        uint32_t key;
        uint32_t words[Words];
    };
    static_assert((sizeof(Slot) & (sizeof(Slot) - 1)) == 0, "a slot fills a power-of-two size");
    static constexpr size_t kBytes = kSlots * sizeof(Slot);

    uint32_t keyOf(uint32_t colour) const { return tag_ << 24 | colour; }
    // A slot is free when its key carries an earlier table's tag, or none (never written).
    bool isFree(uint32_t held) const { return held >> 24 != tag_ && held != kClaimed; }
    // Colours in blocks of 4 x 4 x 4 neighbours: a block's colours share a bucket of slots (a picture's
    // neighbouring pixels meet neighbouring colours, so their entries share memory), a colour's place in the
    // bucket given by its low bits, and the buckets spread by a hash of the block. A colour whose place is
    // taken goes to the same place in the next bucket.
    static constexpr int kBucketBits = 6;
    static size_t firstSlot(uint32_t colour) {
        const uint32_t block = (colour >> 2 & 0x3F0000u) >> 4 | (colour >> 2 & 0x3F00u) >> 2 | (colour >> 2 & 0x3Fu);
        const uint32_t bucket = (block * 0x9E3779B1u) >> (32 - (kSlotBits - kBucketBits));
        const uint32_t place = kLowBits[colour >> 16 & 3] << 2 | kLowBits[colour >> 8 & 3] << 1 | kLowBits[colour & 3];
        return size_t{bucket} << kBucketBits | place;
    }
    static size_t nextSlot(size_t at) { return (at + (size_t{1} << kBucketBits)) & (kSlots - 1); }
    // Bits 0 and 1 moved to bits 0 and 3, so that the three channels' low bits interleave.
    static constexpr uint32_t kLowBits[4] = {0, 1, 8, 9};

    std::once_flag reserved_;
    Slot* slots_ = nullptr;
    uint32_t tag_ = 0;
};

}  // namespace tolvar
