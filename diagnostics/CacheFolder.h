// The per-user folder shared with the companion program.
#pragma once

#include <string>

namespace tolvar {

// HOME + "/Library/Caches/TolvarColor", or "" when HOME is unset or empty. Fixed at first use.
std::string cacheFolder();

// The same folder formed afresh from HOME: the writers that create the folder go by it.
std::string cacheFolderFromHome();

}  // namespace tolvar
