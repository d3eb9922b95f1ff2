// A temporary HOME with its cache folder, removed at the end of the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace testsupport {

class TempHome {
public:
    explicit TempHome(bool makeCacheFolder = true) {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("tolvar-home-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(root_);
        if (makeCacheFolder) std::filesystem::create_directories(cache());
        ::setenv("HOME", root_.c_str(), 1);
    }
    ~TempHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path cache() const { return root_ / "Library/Caches/TolvarColor"; }

private:
    std::filesystem::path root_;
};

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline int lineCount(const std::filesystem::path& path) {
    const std::string text = readText(path);
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

}  // namespace testsupport
