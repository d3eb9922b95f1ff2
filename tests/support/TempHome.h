// A temporary HOME with its cache folder, removed at the end of the test.
#pragma once

#include <cerrno>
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
        // A name of its own even when a child process of an earlier test, ended by exit() inside a fixture,
        // left its folder behind under a process number now given to us.
        std::string pattern = (std::filesystem::temp_directory_path() / "tolvar-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::filesystem::filesystem_error(
            "cannot make a temporary HOME", pattern, std::error_code(errno, std::generic_category()));
        root_ = pattern;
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
