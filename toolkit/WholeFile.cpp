/*
 * Puts a file in place by filling a temporary one in the same folder and renaming it over the
 * target. replaceFile runs the steps in order: makeNewFile, writeAt, closeOnDisk, rename;
 * writeWhole turns its error into an exception. temporaryNameBeside and temporaryMakerBeside both
 * build on temporaryNameEnds, so a change to the form of the names must keep the two in step.
 */
#include "toolkit/WholeFile.h"

#include "toolkit/NumberText.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace tolvartool {

namespace fs = std::filesystem;

namespace {

// The start of a name, cut where a character begins so that a UTF-8 name stays readable.
std::string startOf(const std::string& name, size_t most) {
    if (name.size() <= most) return name;
    // A byte of the form 10xxxxxx continues a character. If a two-byte character lies at 39 and 40
    // and most is 40, end steps back to 39 and the whole character is dropped.
    size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// A temporary name beside `path` is ".STEM" + kTemporaryMark + "PID-N" + ".EXT": these are its two ends.
std::pair<std::string, std::string> temporaryNameEnds(const fs::path& path) {
    constexpr size_t kStemKept = 40;       // enough to tell whose temporary file it is
    constexpr size_t kExtensionKept = 16;  // file systems allow 255 bytes a name
    // For "shot.png" the ends are ".shot.tolvar-" and ".png".
    return {"." + startOf(path.stem().string(), kStemKept) + std::string(kTemporaryMark),
            startOf(path.extension().string(), kExtensionKept)};
}

}  // namespace

std::string temporaryNameBeside(const fs::path& path) {
    // The counter tells apart the names made within one process, from several threads too; the
    // process id tells processes apart.
    static std::atomic<int> counter{0};
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const auto [start, end] = temporaryNameEnds(path);
    return (folder / (start + std::to_string(::getpid()) + "-" + std::to_string(counter++) + end)).string();
}

std::optional<pid_t> temporaryMakerBeside(const fs::path& path, std::string_view name) {
    const auto [start, end] = temporaryNameEnds(path);
    // The length test leaves at least one byte between the ends and keeps them from overlapping,
    // so the subtraction below cannot wrap.
    if (name.size() <= start.size() + end.size() || !name.starts_with(start) || !name.ends_with(end))
        return std::nullopt;
    const std::string_view middle = name.substr(start.size(), name.size() - start.size() - end.size());  // "PID-N"
    const size_t dash = middle.find('-');
    if (dash == std::string_view::npos || !numberFromText<unsigned>(middle.substr(dash + 1))) return std::nullopt;
    return numberFromText<pid_t>(middle.substr(0, dash));
}

// O_EXCL makes the call fail when the name is already taken, even by a symbolic link.
int makeNewFile(const std::string& file) { return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }

int writeAt(int descriptor, const void* bytes, size_t size, int64_t offset) {
    const auto* next = static_cast<const char*>(bytes);
    while (size > 0) {
        // pwrite may take fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t written = ::pwrite(descriptor, next, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // Without this, a write that makes no progress would loop forever.
        if (written == 0) return EIO;
        next += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return 0;
}

// The first problem is the one reported: after a failed write the flush is skipped, and a close
// error does not replace an earlier one.
bool closeOnDisk(int descriptor, int problem, std::string& why) {
    // A file system that reserves space late (network, quotas) reports a full disk only here.
    if (problem == 0 && ::fdatasync(descriptor) != 0 && errno != EINVAL && errno != EROFS) problem = errno;
    if (::close(descriptor) != 0 && problem == 0 && errno != EINTR) problem = errno;
    if (problem != 0) why = std::strerror(problem);
    return problem == 0;
}

bool replaceFile(const std::string& path, std::string_view bytes, std::string& error) {
    const auto refuse = [&](const std::string& why) {
        error = "cannot write " + path + ": " + why;
        return false;
    };
    std::error_code ignored;
    if (fs::is_directory(path, ignored)) return refuse("it is a folder");
    const std::string temporary = temporaryNameBeside(path);
    const int descriptor = makeNewFile(temporary);
    if (descriptor < 0) return refuse(std::strerror(errno));
    std::string why;
    // writeAt is an argument, so it has finished before closeOnDisk starts and hands it its error
    // number.
    if (!closeOnDisk(descriptor, writeAt(descriptor, bytes.data(), bytes.size(), 0), why)) {
        ::unlink(temporary.c_str());
        return refuse(why);
    }
    // Both names are in one folder, so the rename swaps the file in a single step and readers see
    // the old or the new one.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // The reason is taken before unlink, which may change errno.
        why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return refuse(why);
    }
    return true;
}

void writeWhole(const fs::path& path, std::string_view bytes) {
    if (std::string error; !replaceFile(path.string(), bytes, error)) throw std::runtime_error(error);
}

}  // namespace tolvartool
