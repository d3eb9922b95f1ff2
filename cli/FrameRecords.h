// What a farm's chunk knows of the frames it wrote: beside each output, in the hidden folder ".tolvar-frames"
// of its folder (so a copy of the output folder keeps them), a record of the job that made it (its grade, LUTs
// and options, as one stamp), the input it was made from and the output's own size and bytes, written once the
// output is in place. A rerun takes a frame as done only when all four still hold: a half-written, replaced
// or foreign output, or an input changed since, is rendered again.
#pragma once

#include "toolkit/FramePattern.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvartool {

// A fingerprint of bytes, as 32 hexadecimal digits; farmhash's 128 bits, not a defence against forgery.
class Fingerprint {
public:
    void add(std::string_view bytes);
    // The file's bytes; false when it cannot be read whole.
    bool addFile(const std::string& path);
    std::string hex() const;

private:
    static constexpr size_t kStateSize = 2 * sizeof(unsigned long long);
    // Fingerprints block, whose first kStateSize bytes are room for the fingerprint so far.
    void mix(char* block, size_t size);
    unsigned long long low_ = 0, high_ = 0;
};

// The file's fingerprint, or nothing when it cannot be read.
std::optional<std::string> fingerprintOfFile(const std::string& path);

// The record kept for `output`.
std::filesystem::path recordOf(const std::filesystem::path& output);

struct FrameRecord {
    std::string job, input;
    unsigned long long outputSize = 0;
    std::string output;
};

// The record kept for `output`, or nothing when there is none or it is not one of ours.
std::optional<FrameRecord> readRecord(const std::filesystem::path& output);

// Whether `output` holds what the job `job` made of the input with fingerprint `input`: its record says so
// and the file is still those bytes.
bool writtenWholeBy(const std::filesystem::path& output, const std::string& job, const std::string& input);

// The record of `output`, just moved into place; false with "cannot write RECORD: why".
bool noteWritten(const std::filesystem::path& output, const std::string& job, const std::string& input,
                 std::string& error);

// A frame a run renders, and the fingerprint of its input as it was before the render read it (so an input
// changed meanwhile never passes for the one rendered).
struct FrameToRender {
    long frame = 0;
    std::string input;
};

// Frames first..last, every one.
std::vector<FrameToRender> framesNotWritten(long first, long last);
// The frames of first..last that the job `job` has not written whole from their inputs as they are now.
std::vector<FrameToRender> framesNotWritten(const FramePattern& in, const FramePattern& out, long first, long last,
                                            const std::string& job);

}  // namespace tolvartool
