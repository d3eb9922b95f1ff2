// The path each frame took, as the module reports it: one line per rendered frame in render-paths.txt,
// "<ms> <source> <time> <path>", written while the count-renders marker exists in its cache folder.
#pragma once

#include <filesystem>
#include <string>

namespace tolvartool {

class RenderPathLog {
public:
    // Switches the render counter on in the effect's cache folder (a marker already there is left as it is);
    // the lines written before this run are not this run's.
    explicit RenderPathLog(const std::filesystem::path& cacheFolder);

    // The path of the frame rendered last: the line appended since the previous call.
    std::string next();

private:
    std::filesystem::path file_;
    std::streamoff offset_ = 0;
};

}  // namespace tolvartool
