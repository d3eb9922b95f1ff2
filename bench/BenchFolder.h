// The files of a benchmark program that runs the tool from outside, in a folder of their own under the
// temporary folder, removed when the program ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace benchfolder {

struct Workspace {
    std::filesystem::path folder;
    explicit Workspace(const std::string& name)
        : folder(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(folder);
    }
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string at(const std::string& name) const { return (folder / name).string(); }
};

}  // namespace benchfolder
