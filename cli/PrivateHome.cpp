/*
 * Makes uniquely named folders under the system's temporary folder and deletes them when the
 * object that owns them is destroyed. One kind also serves as the process's HOME while it lives
 * and puts the former value back afterwards. The environment belongs to the whole process, so
 * keepUserLutFolder has to run before that switch, while HOME still leads to the user's LUTs.
 */
#include "cli/PrivateHome.h"

#include "lut/LutCache.h"

#include <stdlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tolvarcli {

namespace fs = std::filesystem;

fs::path systemTemporaryFolder() {
    const char* named = std::getenv("TMPDIR");
    if (named == nullptr || *named == '\0') return "/tmp";
    std::error_code problem;
    if (!fs::is_directory(named, problem))
        throw std::runtime_error("TMPDIR names " + std::string(named) + ", which is " +
                                 (fs::exists(named, problem) ? "not a folder" : "no folder that exists") +
                                 "; name a folder there or unset it");
    return named;
}

PrivateHome::PrivateHome(const std::string& purpose) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string of our own.
    std::string pattern = (systemTemporaryFolder() / ("tolvar-" + purpose + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder in " + systemTemporaryFolder().string() + ": " +
                                 std::strerror(errno));
    path_ = pattern;
    fs::create_directories(cacheFolder());
    // Left empty when HOME is unset, so that the destructor unsets it again instead of leaving an
    // empty value.
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    ::setenv("HOME", path_.c_str(), 1);
}

PrivateHome::~PrivateHome() {
    if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
    else ::unsetenv("HOME");
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

void TemporaryFolder::make(const std::string& name) {
    std::string pattern = (systemTemporaryFolder() / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder in " + systemTemporaryFolder().string() + ": " +
                                 std::strerror(errno));
    path_ = pattern;
}

void keepUserLutFolder() {
    const char* named = std::getenv("TOLVAR_LUT_DIR");
    if (named != nullptr && *named != '\0') return;
    // Number 1 serves only to find the folder.
    if (const auto path = tolvar::lutPath(1)) ::setenv("TOLVAR_LUT_DIR", fs::path(*path).parent_path().c_str(), 1);
}

}  // namespace tolvarcli
