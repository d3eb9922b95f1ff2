/*
 * Follows a growing text file by byte offset: the constructor puts the offset at the file's end,
 * and each next() moves it past one line, so one call is needed per rendered frame to stay in
 * step.
 */
#include "cli/RenderPathLog.h"

#include <fstream>
#include <stdexcept>

namespace tolvartool {

RenderPathLog::RenderPathLog(const std::filesystem::path& cacheFolder) : file_(cacheFolder / "render-paths.txt") {
    std::error_code absent;
    if (!std::filesystem::exists(cacheFolder / "count-renders", absent))  // a user's own marker is left as it is
        std::ofstream(cacheFolder / "count-renders", std::ios::binary) << "tolvar render\n";
    if (std::ifstream log{file_, std::ios::binary | std::ios::ate}) offset_ = log.tellg();  // lines before this run
}

std::string RenderPathLog::next() {
    std::ifstream log(file_, std::ios::binary);
    log.seekg(offset_);
    std::string line;
    // eof() here means the line has no newline yet, so a half-written line is refused.
    if (!std::getline(log, line) || log.eof())
        throw std::runtime_error("the effect did not report the path its frame took");
    offset_ = log.tellg();
    size_t start = 0;
    // Skips three spaces and keeps the rest whole: in "4.1 a 0 b c" start goes 4, 6, 8, which
    // leaves "b c".
    for (int field = 0; field < 3 && start != std::string::npos; ++field) {
        start = line.find(' ', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos || start == line.size())
        throw std::runtime_error("the effect reported a frame as \"" + line + "\"");
    return line.substr(start);
}

}  // namespace tolvartool
