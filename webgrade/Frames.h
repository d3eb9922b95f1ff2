// The pictures a grading session shows: one picture, or the frames of a numbered sequence, each read from
// its file when it is shown and only a few kept in memory.
#pragma once

#include "toolkit/Picture.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace webgrade {

// A frame that cannot be shown: its file cannot be read, or it differs in size or depth from the first.
struct FrameRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Frames {
public:
    // Frame `number` from its file; nothing, with one sentence naming the file, when it cannot be read.
    using Reader = std::function<std::optional<tolvartool::Picture>(long number, std::string& error)>;

    // One picture, as frame 0.
    explicit Frames(tolvartool::Picture picture);
    // The frames first..last of a sequence; the first is read at once, and throws FrameRefused when it cannot be.
    Frames(long first, long last, Reader read);

    long first() const { return first_; }
    long last() const { return last_; }
    bool sequence() const { return static_cast<bool>(read_); }
    bool has(long number) const { return number >= first_ && number <= last_; }
    // The first frame's size and depth, which every frame shown keeps.
    int width() const { return width_; }
    int height() const { return height_; }
    bool eightBit() const { return type_ == tolvartool::SampleType::UInt8; }
    tolvartool::SampleType type() const { return type_; }

    // The frame, read when it is not among those kept; throws FrameRefused.
    std::shared_ptr<const tolvartool::Picture> frame(long number);

private:
    using Kept = std::pair<long, std::shared_ptr<const tolvartool::Picture>>;
    void keep(long number, std::shared_ptr<const tolvartool::Picture> picture);

    long first_ = 0, last_ = 0;
    Reader read_;
    int width_ = 0, height_ = 0;
    tolvartool::SampleType type_ = tolvartool::SampleType::UInt8;  // the first frame's, as its file stores it
    std::mutex mutex_;
    std::vector<Kept> kept_;  // the frames shown last, newest first
};

}  // namespace webgrade
