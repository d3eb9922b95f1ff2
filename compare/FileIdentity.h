// What the effect remembers of a companion file to notice that it changed without reading it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvar {

struct FileIdentity {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file's identity; exists is false when it cannot be examined.
FileIdentity identityOf(const std::string& path);

// Up to `limit` bytes of the file, read in pieces of `piece` bytes; nothing when it cannot be opened.
std::vector<uint8_t> readFileStart(const std::string& path, size_t limit, size_t piece);

}  // namespace tolvar
