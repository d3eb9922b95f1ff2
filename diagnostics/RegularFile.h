// Opening the files another program leaves in the cache folder: a named pipe or a device in a file's place
// would block the reader (and the host's thread with it), so only regular files are read.
#pragma once

#include <cstdio>
#include <string>

namespace tolvar {

// The file at `path` open for reading ("rb"), or nullptr when it is missing, unreadable or not a regular file.
// Never waits: the file is opened without blocking and checked before it is read.
std::FILE* openRegularFile(const std::string& path);

}  // namespace tolvar
