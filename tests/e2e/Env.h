// Helpers for end-to-end tests: a private HOME per test, since the module fixes its cache folder at first use.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace e2e {

// The module reads HOME once per process; every e2e test binary runs with one fixed HOME, prepared here.
inline const std::filesystem::path& testHome() {
    static const std::filesystem::path home = [] {
        const auto base = std::filesystem::temp_directory_path() / ("tolvar-e2e-" + std::to_string(::getpid()));
        std::filesystem::create_directories(base / "Library/Caches/TolvarColor");
        ::setenv("HOME", base.c_str(), 1);
        return base;
    }();
    return home;
}

inline std::filesystem::path cacheDir() { return testHome() / "Library/Caches/TolvarColor"; }

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace e2e
