/*
 * Passes the memory of finished colour tables on to later ones of the same byte size. Each reuse
 * raises the tag by one, so entries of earlier owners stop matching without being cleared. The tag
 * must therefore travel back with its memory; one mutex guards the places where memory waits.
 */
#include "processor/ColourTable.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace tolvar {

namespace {

// One piece of memory left behind for each size of table.
struct LeftBehind {
    std::mutex lock;
    static constexpr int kSizes = 4;
    std::array<size_t, kSizes> bytes{};
    std::array<TaggedMemory, kSizes> memory{};
};
LeftBehind& leftBehind() {
    static LeftBehind left;
    return left;
}

}  // namespace

TaggedMemory takeTaggedMemory(size_t bytes) {
    TaggedMemory taken;
    LeftBehind& left = leftBehind();
    {
        const std::lock_guard<std::mutex> hold(left.lock);
        for (int k = 0; k < LeftBehind::kSizes; ++k)
            if (left.bytes[k] == bytes && left.memory[k].words != nullptr) {
                taken = std::exchange(left.memory[k], TaggedMemory{});
                break;
            }
    }
    if (taken.words == nullptr) {
        // Zero-filled on allocation: the system maps untouched pages to zero without writing them.
        taken.words = static_cast<uint32_t*>(std::calloc(bytes / sizeof(uint32_t), sizeof(uint32_t)));
        // Tag 0 would match words never written, so tags start at 1.
        taken.tag = 1;
    } else if (++taken.tag > kLastTag) {
        // Every tag has been used since the memory was last cleared.
        std::memset(taken.words, 0, bytes);
        // A tag has 8 bits above the 24-bit colour: after 255 comes 256, which would not fit.
        taken.tag = 1;
    }
    return taken;
}

void leaveTaggedMemory(size_t bytes, TaggedMemory memory) {
    if (memory.words == nullptr) return;
    LeftBehind& left = leftBehind();
    {
        const std::lock_guard<std::mutex> hold(left.lock);
        // A size keeps its first place even while that place is empty; a new size claims one whose
        // byte count is 0. With no place left, or memory already waiting there, the block is
        // freed.
        int place = -1;
        for (int k = 0; k < LeftBehind::kSizes && place < 0; ++k)
            if (left.bytes[k] == bytes) place = k;
        for (int k = 0; k < LeftBehind::kSizes && place < 0; ++k)
            if (left.bytes[k] == 0) place = k;
        if (place >= 0 && left.memory[place].words == nullptr) {
            left.bytes[place] = bytes;
            left.memory[place] = memory;
            return;
        }
    }
    std::free(memory.words);
}

void releaseLeftBehindColours() {
    LeftBehind& left = leftBehind();
    const std::lock_guard<std::mutex> hold(left.lock);
    // The byte counts stay, so each size keeps its place.
    for (TaggedMemory& memory : left.memory) std::free(std::exchange(memory, TaggedMemory{}).words);
}

}  // namespace tolvar
