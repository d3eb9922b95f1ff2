// Numbered picture sequences on the command line: the frame range "A-B" and a file name with one frame
// number field, shared by the commands that read frames.
#pragma once

#include <string>
#include <utility>

namespace tolvartool {

// "A-B", or "A" for one frame; throws std::invalid_argument naming the text when it is neither.
std::pair<long, long> parseFrames(const std::string& text);

// A file name holding one frame number field: "%d" or "%0Nd" (and "%%" for a percent sign), or with
// `hashes` a run of N '#' for N digits. Formatting is our own, so no other conversion of the name ever
// reaches printf. A name with a second field or another % conversion throws std::invalid_argument.
class FramePattern {
public:
    FramePattern(const std::string& text, bool hashes);

    bool hasField() const { return field_; }
    std::string at(long frame) const;
    // Where the field begins in the text it was read from.
    size_t fieldAt() const { return fieldAt_; }

private:
    std::string prefix_, suffix_;
    bool field_ = false;
    int width_ = 0;
    size_t fieldAt_ = 0;
};

}  // namespace tolvartool
