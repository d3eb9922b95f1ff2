/*
 * Asks the system about a path on each call, following links, and keeps nothing between calls. The
 * identity is cut from the stamp, so the two fail on the same paths, while the reason for refusal
 * comes from a separate look at the file's type.
 */
#include "toolkit/NamedFile.h"

#include <sys/stat.h>

#include <filesystem>

namespace tolvartool {

namespace fs = std::filesystem;

std::optional<std::pair<dev_t, ino_t>> identity(const std::string& path) {
    const auto stamp = stampOf(path);
    if (!stamp) return std::nullopt;
    // Inode numbers repeat from one device to another, so neither half tells files apart alone.
    return std::pair{stamp->device, stamp->inode};
}

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    constexpr long long kNsPerSecond = 1'000'000'000;
    // 2 s and 5 ns become 2000000005.
    return FileStamp{info.st_dev, info.st_ino, info.st_size,
                     static_cast<long long>(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec};
}

std::optional<std::string> whyNotAFile(const std::string& path) {
    std::error_code problem;
    const fs::file_status status = fs::status(path, problem);
    switch (status.type()) {
        case fs::file_type::regular: return std::nullopt;
        case fs::file_type::directory: return "it is a folder";
        case fs::file_type::character:
        case fs::file_type::block: return "it is a device, not a file";
        case fs::file_type::fifo: return "it is a named pipe, not a file";
        case fs::file_type::socket: return "it is a socket, not a file";
        case fs::file_type::not_found: return "no such file";
        default: break;
    }
    if (path.empty()) return "the name is empty";
    // `problem` is set when the status itself could not be read, as in a folder without search
    // permission.
    return problem ? problem.message() : "not a regular file";
}

}  // namespace tolvartool
