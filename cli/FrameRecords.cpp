/*
 * Keeps a small text record for each rendered frame, in a folder beside the output, so that a
 * later run can tell which frames are already whole. A record ties the output's size and
 * fingerprint to the job and the input it was made from. noteWritten reads the output back, so it
 * must run after the output is finished; framesNotWritten later fingerprints each input and lists
 * the frames whose record or output no longer agrees.
 */
#include "cli/FrameRecords.h"

#include "toolkit/NumberText.h"
#include "toolkit/WholeFile.h"

#include <OpenImageIO/hash.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace tolvartool {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordFolder = ".tolvar-frames";
constexpr const char* kRecordHeading = "tolvar frame record 1";
// Fingerprints are chained block by block, so another block size would change those of larger
// files and existing records would stop matching.
constexpr size_t kBlock = size_t{1} << 20;  // a file is read and fingerprinted a block at a time
constexpr size_t kLargestRecord = 4096;

}  // namespace

// Each block is fingerprinted after the fingerprint so far, so the result depends on every byte in order.
void Fingerprint::mix(char* block, size_t size) {
    // The first bytes of the block are overwritten with the state so far, so callers must leave
    // kStateSize bytes free there and count them in size.
    std::memcpy(block, &low_, sizeof low_);
    std::memcpy(block + sizeof low_, &high_, sizeof high_);
    const OIIO::farmhash::uint128_t result = OIIO::farmhash::Fingerprint128(block, size);
    low_ = OIIO::farmhash::Uint128Low64(result);
    high_ = OIIO::farmhash::Uint128High64(result);
}

void Fingerprint::add(std::string_view bytes) {
    std::string block(kStateSize, '\0');
    block.append(bytes);
    mix(block.data(), block.size());
}

// After a failed read the blocks already mixed in remain, so the fingerprint must be thrown away,
// as fingerprintOfFile does.
bool Fingerprint::addFile(const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    std::vector<char> block(kStateSize + kBlock);  // read in after the room for the fingerprint so far
    unsigned long long length = 0;
    for (;;) {
        const ssize_t got = ::read(descriptor, block.data() + kStateSize, kBlock);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(descriptor);
            return false;
        }
        if (got == 0) break;
        mix(block.data(), kStateSize + static_cast<size_t>(got));
        length += static_cast<unsigned long long>(got);
    }
    ::close(descriptor);
    add(std::to_string(length));  // an empty file differs from no bytes added
    return true;
}

std::string Fingerprint::hex() const {
    // Two halves of 16 hex digits and the closing null; the zero padding keeps the length at 32.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", high_, low_);
    return text;
}

std::optional<std::string> fingerprintOfFile(const std::string& path) {
    Fingerprint fingerprint;
    if (!fingerprint.addFile(path)) return std::nullopt;
    return fingerprint.hex();
}

fs::path recordOf(const fs::path& output) {
    // The record of "/out/a.exr" is "/out/.tolvar-frames/a.exr"; a bare file name gets its record
    // folder under ".".
    const fs::path folder = output.has_parent_path() ? output.parent_path() : fs::path(".");
    return folder / kRecordFolder / output.filename();
}

std::optional<FrameRecord> readRecord(const fs::path& output) {
    std::ifstream file(recordOf(output), std::ios::binary);
    // One byte more than the limit is asked for, so a record that is too large shows itself. A
    // missing record gives no bytes and fails at the heading.
    std::string text(kLargestRecord + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > kLargestRecord) return std::nullopt;
    std::istringstream lines(text);
    std::string heading, jobWord, inputWord, outputWord, size;
    FrameRecord record;
    if (!std::getline(lines, heading) || heading != kRecordHeading) return std::nullopt;
    // Words are split at white space, so the job and input texts must hold none. The order is the
    // one noteWritten writes.
    if (!(lines >> jobWord >> record.job >> inputWord >> record.input >> outputWord >> size >> record.output))
        return std::nullopt;
    const auto bytes = numberFromText<unsigned long long>(size);
    if (jobWord != "job" || inputWord != "input" || outputWord != "output" || !bytes) return std::nullopt;
    record.outputSize = *bytes;
    return record;
}

bool writtenWholeBy(const fs::path& output, const std::string& job, const std::string& input) {
    const auto record = readRecord(output);
    if (!record || record->job != job || record->input != input) return false;
    std::error_code error;
    const auto size = fs::file_size(output, error);
    if (error || size != record->outputSize) return false;  // cut, grown or gone: no need to read it
    // An output that cannot be read gives an empty optional, which equals no string, so the answer
    // is false.
    return fingerprintOfFile(output.string()) == record->output;
}

bool noteWritten(const fs::path& output, const std::string& job, const std::string& input, std::string& error) {
    const fs::path record = recordOf(output);
    std::error_code made;
    // A folder that already exists is no error, and passing an error code keeps a failure from
    // throwing here.
    fs::create_directory(record.parent_path(), made);
    const auto bytes = fingerprintOfFile(output.string());
    std::error_code sized;
    const auto size = fs::file_size(output, sized);
    if (!bytes || sized) {
        error = "cannot read back " + output.string() + " to record it";
        return false;
    }
    const std::string text = std::string(kRecordHeading) + "\njob " + job + "\ninput " + input + "\noutput " +
                             std::to_string(size) + " " + *bytes + "\n";
    return replaceFile(record.string(), text, error);
}

// Lists every frame without looking at records, each with an empty input; a first above last gives
// an empty list.
std::vector<FrameToRender> framesNotWritten(long first, long last) {
    std::vector<FrameToRender> frames;
    for (long frame = first; frame <= last; ++frame) frames.push_back({frame, {}});
    return frames;
}

std::vector<FrameToRender> framesNotWritten(const FramePattern& in, const FramePattern& out, long first, long last,
                                            const std::string& job) {
    std::vector<FrameToRender> frames;
    for (long frame = first; frame <= last; ++frame) {
        // An input that cannot be read now is left for the render to report.
        const std::string input = fingerprintOfFile(in.at(frame)).value_or("unreadable");
        // "unreadable" can never equal a hex fingerprint, so a record made from a readable input
        // does not let such a frame be skipped.
        if (!writtenWholeBy(out.at(frame), job, input)) frames.push_back({frame, input});
    }
    return frames;
}

}  // namespace tolvartool
