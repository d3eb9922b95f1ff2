// What a name on the command line is on disk: which file (for telling whether two names are one file) and,
// when it is not a regular file, what it is instead, in words a user recognises.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>

namespace tolvartool {

// The file a path names once links are followed (device and inode), or nullopt when it names none.
std::optional<std::pair<dev_t, ino_t>> identity(const std::string& path);

// What tells a file from the one a path named before it was replaced or rewritten: which file it is, its size
// and the time of its last change.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file a path names once links are followed, or nullopt when it names none.
std::optional<FileStamp> stampOf(const std::string& path);

// Why `path` cannot be read as a file ("it is a folder", "it is a named pipe, not a file", "no such file",
// or the system's reason), or nullopt for a regular file.
std::optional<std::string> whyNotAFile(const std::string& path);

}  // namespace tolvartool
