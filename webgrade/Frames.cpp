/*
 * Hands out a session's frames as shared, read-only pictures. Each constructor stores the first
 * frame and takes the size and sample type from it; frame() then answers from the kept list or
 * calls the reader, and checks what was read against those values. The mutex guards only the kept
 * list, which keep() reorders on each use.
 */
#include "webgrade/Frames.h"

#include <algorithm>

namespace webgrade {

namespace {

using tolvartool::Picture;

// The frame on screen and the one before it: stepping back and forth between two frames reads no file.
constexpr size_t kFramesKept = 2;

std::string sizeOf(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

// The sizes are copied before the body moves the picture away. With no reader, 0 is the one number
// has() accepts, and that frame is never pushed out.
Frames::Frames(Picture picture)
    : width_(picture.width), height_(picture.height), type_(picture.type) {
    kept_.emplace_back(0, std::make_shared<const Picture>(std::move(picture)));
}

Frames::Frames(long first, long last, Reader read) : first_(first), last_(last), read_(std::move(read)) {
    std::string error;
    auto picture = read_(first_, error);
    if (!picture) throw FrameRefused(error);
    width_ = picture->width;
    height_ = picture->height;
    type_ = picture->type;
    kept_.emplace_back(first_, std::make_shared<const Picture>(std::move(*picture)));
}

// The caller holds the mutex. With 5, 4 kept, showing 4 gives 4, 5; showing 6 then gives 6, 4, and
// 5 lives on only while a caller still holds its pointer.
void Frames::keep(long number, std::shared_ptr<const Picture> picture) {
    kept_.erase(std::remove_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.first == number; }),
                kept_.end());
    kept_.insert(kept_.begin(), {number, std::move(picture)});
    if (kept_.size() > kFramesKept) kept_.resize(kFramesKept);
}

std::shared_ptr<const Picture> Frames::frame(long number) {
    if (!has(number))
        throw FrameRefused("there is no frame " + std::to_string(number) + "; the frames are " +
                           std::to_string(first_) + " to " + std::to_string(last_));
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.first == number; });
        if (found != kept_.end()) {
            // Copied first, because keep() erases the entry `found` points to.
            auto picture = found->second;
            keep(number, picture);
            return picture;
        }
    }
    // Read outside the lock, so the frames kept are served while a file is read.
    std::string error;
    auto picture = read_(number, error);
    if (!picture) throw FrameRefused(error);
    if (picture->width != width_ || picture->height != height_)
        throw FrameRefused("frame " + std::to_string(number) + " is " + sizeOf(picture->width, picture->height) +
                           ", unlike the first frame (" + sizeOf(width_, height_) + "); a sequence keeps one size");
    if (picture->eightBit() != eightBit())
        throw FrameRefused("frame " + std::to_string(number) + (eightBit() ? " is not 8-bit" : " is 8-bit") +
                           ", unlike the first frame; a sequence keeps one depth");
    auto shared = std::make_shared<const Picture>(std::move(*picture));
    // Two threads may have read the same frame meanwhile; keep() drops the earlier entry, so a
    // number is listed once.
    const std::lock_guard lock(mutex_);
    keep(number, shared);
    return shared;
}

}  // namespace webgrade
