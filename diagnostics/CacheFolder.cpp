/*
 * Forms the folder's path from HOME, afresh or once per process; an empty result tells callers
 * there is no folder.
 */
#include "diagnostics/CacheFolder.h"

#include <cstdlib>

namespace tolvar {

std::string cacheFolderFromHome() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    return std::string(home) + "/Library/Caches/TolvarColor";
}

std::string cacheFolder() {
    static const std::string folder = cacheFolderFromHome();
    return folder;
}

}  // namespace tolvar
