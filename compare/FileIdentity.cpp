/*
 * Describes a file by its stat data, so that two descriptions can be compared to notice a change,
 * and reads the start of a file into memory.
 */
#include "compare/FileIdentity.h"

#include "diagnostics/RegularFile.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace tolvar {

FileIdentity identityOf(const std::string& path) {
    struct stat status;
    // Every file that cannot be examined gets the same default identity, so two such results
    // compare equal.
    if (::stat(path.c_str(), &status) != 0) return {};
    FileIdentity identity;
    identity.exists = true;
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.inode = static_cast<uint64_t>(status.st_ino);
    identity.size = static_cast<int64_t>(status.st_size);
    identity.mtimeNs = static_cast<int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
    return identity;
}

std::vector<uint8_t> readFileStart(const std::string& path, size_t limit, size_t piece) {
    std::vector<uint8_t> bytes;
    std::FILE* file = openRegularFile(path);
    if (file == nullptr) return bytes;
    while (bytes.size() < limit) {
        const size_t at = bytes.size();
        // Grows by one piece, then shrinks to what arrived; limit 10 with pieces of 4 asks for 4,
        // 4 and 2.
        bytes.resize(at + std::min(piece, limit - at));
        const size_t got = std::fread(bytes.data() + at, 1, bytes.size() - at, file);
        bytes.resize(at + got);
        if (got == 0) break;
    }
    std::fclose(file);
    return bytes;
}

}  // namespace tolvar
