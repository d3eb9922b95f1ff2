// A HOME of the command's own under the system's temporary folder, for the effect it loads: what the
// effect reads and writes there is exactly this run's, and the user's cache folder is left alone.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tolvarcli {

class PrivateHome {
public:
    explicit PrivateHome(const std::string& prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
        std::filesystem::create_directories(cacheFolder());
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        ::setenv("HOME", path_.c_str(), 1);
    }
    ~PrivateHome() {
        if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
        else ::unsetenv("HOME");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    std::filesystem::path cacheFolder() const { return path_ / "Library/Caches/TolvarColor"; }

private:
    std::filesystem::path path_;
    std::optional<std::string> savedHome_;
};

}  // namespace tolvarcli
