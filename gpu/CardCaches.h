// What the card keeps across frames, per device: copies of LUT tables, copies of reference pictures and the
// pool of sharpen-blur buffers. Each cache has its own lock; none is held while another is taken or while
// the card is waited for. The process-wide instances live until the process ends.
#pragma once

#include "platform/card/Card.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace tolvar {

struct Lut;

// At most 8 LUT tables for all devices together; the least recently used goes first.
class LutBufferCache {
public:
    static constexpr size_t kCapacity = 8;
    // The table's buffer on the device, sent there only when its serial is new; null when the table has no
    // data or the buffer cannot be made.
    card::BufferRef bufferFor(card::Device& device, const Lut& lut);

private:
    struct Entry {
        card::BufferRef buffer;
        uint64_t device;
        int64_t serial;
        uint64_t stamp;
    };
    std::mutex lock_;
    std::vector<Entry> entries_;
    uint64_t nextStamp_ = 0;
};

// Sharpen-blur buffers, each in use by one frame from the moment it is taken until its command buffer has
// completed. The pool grows to the number of frames in flight; a miss removes at most one idle buffer of
// another length, whatever its device.
class SoftBufferPool {
public:
    // An idle buffer of exactly this length on the device, or a new one; null when none can be made.
    card::BufferRef take(card::Device& device, size_t length);
    void giveBack(const card::BufferRef& buffer);

    struct EntryView {
        uint64_t device;
        size_t length;
        bool inUse;
    };
    std::vector<EntryView> entries();

private:
    struct Entry {
        card::BufferRef buffer;
        uint64_t device;
        size_t length;
        bool inUse;
    };
    std::mutex lock_;
    std::vector<Entry> entries_;
};

// A reference picture as the card reads it (red, green, blue, 255 per pixel), keyed by the picture's serial.
struct CardReference {
    const uint8_t* rgb = nullptr;  // 3 bytes per pixel, top row first
    int width = 0;
    int height = 0;
    int64_t key = 0;
};

// At most 2 reference pictures; a third pushes out the oldest.
class RefBufferCache {
public:
    static constexpr size_t kCapacity = 2;
    // Null when the picture is smaller than 1 x 1 and not cached, or its buffer cannot be made.
    card::BufferRef bufferFor(card::Device& device, const CardReference& reference);

private:
    struct Entry {
        card::BufferRef buffer;
        uint64_t device;
        int64_t key;
    };
    std::mutex lock_;
    std::vector<Entry> entries_;
};

LutBufferCache& lutBufferCache();
SoftBufferPool& softBufferPool();
RefBufferCache& refBufferCache();

// Shared storage where the device's memory is the processor's, managed storage otherwise.
card::StorageMode sharedOrManaged(const card::Device& device);

}  // namespace tolvar
