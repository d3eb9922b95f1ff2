// Small Cube texts and a private LUT folder for the LUT tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace lutfiles {

// Eight 3D points for a size-2 table, red index fastest.
#define EIGHT_ROWS "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"
#define SEVEN_ROWS "1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n"

inline const std::string kCube2 = "LUT_3D_SIZE 2\n" EIGHT_ROWS;
inline const std::string kShaperAndCube2 = "LUT_1D_SIZE 4\nLUT_3D_SIZE 2\n0 0 0\n0.25 0.25 0.25\n0.5 0.5 0.5\n1 1 1\n" EIGHT_ROWS;

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A fresh folder that TOLVAR_LUT_DIR points at while the object lives.
class LutFolder {
public:
    explicit LutFolder(const std::string& tag)
        : path_(std::filesystem::temp_directory_path() /
                ("tolvar-lut-" + tag + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        if (const char* old = std::getenv("TOLVAR_LUT_DIR")) saved_ = old;
        ::setenv("TOLVAR_LUT_DIR", path_.c_str(), 1);
    }
    ~LutFolder() {
        if (saved_)
            ::setenv("TOLVAR_LUT_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("TOLVAR_LUT_DIR");
        std::filesystem::remove_all(path_);
    }
    LutFolder(const LutFolder&) = delete;
    LutFolder& operator=(const LutFolder&) = delete;

    std::filesystem::path file(long long number) const { return path_ / (std::to_string(number) + ".lut"); }
    void write(long long number, const std::string& text) const { writeFile(file(number), text); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::optional<std::string> saved_;
};

}  // namespace lutfiles
