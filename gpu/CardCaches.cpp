/*
 * Keeps card buffers for reuse, so that LUTs and reference pictures need not be uploaded, nor
 * working buffers allocated, on each request. Three process-wide stores guard their entries with a
 * lock and match them by device as well as by content or length, since a buffer belongs to the
 * device that made it. The LUT and reference stores evict an entry when full; the soft pool lends
 * a buffer from take until giveBack.
 */
#include "gpu/CardCaches.h"

#include "lut/Lut.h"

#include <algorithm>
#include <limits>

namespace tolvar {

card::StorageMode sharedOrManaged(const card::Device& device) {
    return device.hasUnifiedMemory() ? card::StorageMode::Shared : card::StorageMode::Managed;
}

card::BufferRef LutBufferCache::bufferFor(card::Device& device, const Lut& lut) {
    std::lock_guard guard(lock_);
    for (Entry& entry : entries_)
        if (entry.device == device.registryID() && entry.serial == lut.serial) {
            // The newest stamp marks the entry as last used, so the smallest stamp found below
            // belongs to the one unused for longest.
            entry.stamp = ++nextStamp_;
            return entry.buffer;
        }
    if (lut.data.empty()) return nullptr;
    card::BufferRef buffer =
        device.newBuffer(lut.data.data(), lut.data.size() * sizeof(float), sharedOrManaged(device));
    if (!buffer) return nullptr;
    // Evicts only once the new buffer exists, so a failed allocation costs no cached entry.
    if (entries_.size() >= kCapacity)
        entries_.erase(std::min_element(entries_.begin(), entries_.end(),
                                        [](const Entry& a, const Entry& b) { return a.stamp < b.stamp; }));
    entries_.push_back({buffer, device.registryID(), lut.serial, ++nextStamp_});
    return buffer;
}

card::BufferRef SoftBufferPool::take(card::Device& device, size_t length) {
    std::lock_guard guard(lock_);
    for (Entry& entry : entries_)
        if (!entry.inUse && entry.device == device.registryID() && entry.length == length) {
            entry.inUse = true;
            return entry.buffer;
        }
    // Drops at most one idle buffer of another length before allocating, so old sizes do not pile
    // up: after a change from 100 to 200 bytes, the idle 100 makes way. Buffers in use stay.
    const auto idleOfAnotherLength =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return !e.inUse && e.length != length; });
    if (idleOfAnotherLength != entries_.end()) entries_.erase(idleOfAnotherLength);
    card::BufferRef buffer = device.newBuffer(length, card::StorageMode::Private);
    // Enters the pool already in use; until the caller gives it back, take will not lend it again.
    if (buffer) entries_.push_back({buffer, device.registryID(), length, true});
    return buffer;
}

void SoftBufferPool::giveBack(const card::BufferRef& buffer) {
    std::lock_guard guard(lock_);
    for (Entry& entry : entries_)
        if (entry.buffer == buffer) entry.inUse = false;
}

std::vector<SoftBufferPool::EntryView> SoftBufferPool::entries() {
    std::lock_guard guard(lock_);
    std::vector<EntryView> views;
    for (const Entry& entry : entries_) views.push_back({entry.device, entry.length, entry.inUse});
    return views;
}

// The key alone stands for the picture: on a match the pixels are not looked at, so changed pixels
// need a new key.
card::BufferRef RefBufferCache::bufferFor(card::Device& device, const CardReference& reference) {
    std::lock_guard guard(lock_);
    for (const Entry& entry : entries_)
        if (entry.device == device.registryID() && entry.key == reference.key) return entry.buffer;
    if (reference.rgb == nullptr || reference.width < 1 || reference.height < 1) return nullptr;
    const size_t pixels = static_cast<size_t>(reference.width) * static_cast<size_t>(reference.height);
    // Keeps pixels * 4 from wrapping round to a buffer too small for the loop.
    if (pixels > std::numeric_limits<size_t>::max() / 4) return nullptr;
    std::vector<uint8_t> rgba(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        // Spreads three bytes to four: pixel 2 reads bytes 6 to 8 and writes 8 to 10, with opaque
        // alpha at 11.
        rgba[4 * i] = reference.rgb[3 * i];
        rgba[4 * i + 1] = reference.rgb[3 * i + 1];
        rgba[4 * i + 2] = reference.rgb[3 * i + 2];
        rgba[4 * i + 3] = 255;
    }
    card::BufferRef buffer = device.newBuffer(rgba.data(), rgba.size(), sharedOrManaged(device));
    if (!buffer) return nullptr;
    // Drops the entry added first; a hit does not renew an entry here, unlike in the LUT cache.
    if (entries_.size() >= kCapacity) entries_.erase(entries_.begin());
    entries_.push_back({buffer, device.registryID(), reference.key});
    return buffer;
}

LutBufferCache& lutBufferCache() {
    static LutBufferCache cache;
    return cache;
}

SoftBufferPool& softBufferPool() {
    static SoftBufferPool pool;
    return pool;
}

RefBufferCache& refBufferCache() {
    static RefBufferCache cache;
    return cache;
}

}  // namespace tolvar
