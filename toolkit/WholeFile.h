// Files the tool writes are written whole or not at all: the bytes go to a new file under a hidden temporary
// name beside their place, every result is checked (each write, the flush to disk, the close), and only a
// whole file is moved into place, so an older file is never replaced by a cut one and a failure leaves
// nothing behind.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tolvartool {

// Every temporary name holds this mark, then the process id of the run that made it.
inline constexpr std::string_view kTemporaryMark = ".tolvar-";

// A hidden name beside `path` that no other writer uses, short whatever the length of path's own name.
std::string temporaryNameBeside(const std::filesystem::path& path);

// The process that made `name`, a file name in path's folder, as one of temporaryNameBeside(path); nothing
// when `name` is no such name.
std::optional<pid_t> temporaryMakerBeside(const std::filesystem::path& path, std::string_view name);

// Makes `file` new (never an existing one); the descriptor, or -1 with errno set.
int makeNewFile(const std::string& file);

// Writes every byte at `offset`; 0, or the system's error number.
int writeAt(int descriptor, const void* bytes, size_t size, int64_t offset);

// Flushes the file to disk and closes it; false with the system's reason for `problem` (an error number met
// while writing) or for the flush or the close. The descriptor is closed either way.
bool closeOnDisk(int descriptor, int problem, std::string& why);

// The bytes as the file `path`, replacing an older one only once they are all on disk; false with
// "cannot write PATH: REASON", the older file untouched and no temporary file left.
bool replaceFile(const std::string& path, std::string_view bytes, std::string& error);

// replaceFile, throwing its error: the effect (or a reader of a job folder) never reads half a file.
void writeWhole(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tolvartool
