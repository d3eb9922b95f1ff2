/*
 * Builds the paths of snapshot sets and reference pictures, creating the cache folder on the way
 * each time a path is asked for. An empty string means failure throughout: the folder step returns
 * it and both path builders pass it on.
 */
#include "compare/CacheFiles.h"

#include "diagnostics/CacheFolder.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace tolvar {
namespace {

constexpr mode_t kFolderMode = 0755;

// A folder that is already there counts as made, so repeated calls succeed.
bool madeFolder(const std::string& path) { return ::mkdir(path.c_str(), kFolderMode) == 0 || errno == EEXIST; }

}  // namespace

std::string madeCacheFolder() {
    const std::string folder = cacheFolderFromHome();
    if (folder.empty()) return {};
    // The folders above it are made on the way; only the last one decides.
    const std::string caches = folder.substr(0, folder.rfind('/'));
    // mkdir makes one level at a time: for /a/b/c this makes /a, then /a/b, then /a/b/c.
    madeFolder(caches.substr(0, caches.rfind('/')));
    madeFolder(caches);
    return madeFolder(folder) ? folder : std::string();
}

std::string snapshotBase(int64_t request) {
    const std::string folder = madeCacheFolder();
    if (folder.empty()) return {};
    char name[48];
    std::snprintf(name, sizeof name, "/snapshot-%lld", static_cast<long long>(request));
    return folder + name;
}

std::string referencePath(int64_t request) {
    if (request < 1) return {};
    const std::string folder = madeCacheFolder();
    if (folder.empty()) return {};
    char name[48];
    std::snprintf(name, sizeof name, "/reference-%lld.ppm", static_cast<long long>(request));
    return folder + name;
}

bool fileExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

}  // namespace tolvar
