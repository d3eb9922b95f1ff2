// Helpers for end-to-end tests: a private HOME per test, since the module fixes its cache folder at first use.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace e2e {

// The module reads HOME once per process; every e2e test binary runs with one fixed HOME, prepared here.
// It is removed when the process exits (the path is never destroyed, so the exit handler can use it).
inline const std::filesystem::path& testHome() {
    static const std::filesystem::path* home = [] {
        const auto* base = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                                     ("tolvar-e2e-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*base / "Library/Caches/TolvarColor");
        ::setenv("HOME", base->c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(testHome(), ignored);
        });
        return base;
    }();
    return *home;
}

inline std::filesystem::path cacheDir() { return testHome() / "Library/Caches/TolvarColor"; }

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The lines the effect appends to ui-log.txt after the last mark.
class UiLogTail {
public:
    void mark() {
        std::ifstream log(cacheDir() / "ui-log.txt", std::ios::binary | std::ios::ate);
        start_ = log ? static_cast<std::streamoff>(log.tellg()) : 0;
    }
    std::vector<std::string> lines() const {
        std::ifstream log(cacheDir() / "ui-log.txt", std::ios::binary);
        log.seekg(start_);
        std::vector<std::string> appended;
        for (std::string line; std::getline(log, line);) appended.push_back(line);
        return appended;
    }

private:
    std::streamoff start_ = 0;
};

}  // namespace e2e
