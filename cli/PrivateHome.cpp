#include "cli/PrivateHome.h"

#include "lut/LutCache.h"

#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>

namespace tolvarcli {

namespace fs = std::filesystem;

PrivateHome::PrivateHome(const std::string& purpose) {
    std::string pattern = (fs::temp_directory_path() / ("tolvar-" + purpose + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
    fs::create_directories(cacheFolder());
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    ::setenv("HOME", path_.c_str(), 1);
}

PrivateHome::~PrivateHome() {
    if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
    else ::unsetenv("HOME");
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

void keepUserLutFolder() {
    const char* named = std::getenv("TOLVAR_LUT_DIR");
    if (named != nullptr && *named != '\0') return;
    if (const auto path = tolvar::lutPath(1)) ::setenv("TOLVAR_LUT_DIR", fs::path(*path).parent_path().c_str(), 1);
}

}  // namespace tolvarcli
