// The companion's side of its files in end-to-end tests: live.txt and compare.txt written as the companion
// writes them.
#pragma once

#include "tests/e2e/Env.h"

#include <sys/time.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace e2e {

inline double nowMs() {
    timeval now;
    ::gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_usec / 1000);
}

// Written beside and moved into place, as the companion does, so the effect sees a new file every time.
inline void replaceFile(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path next = path.string() + ".next";
    writeFile(next, text);
    std::filesystem::rename(next, path);
}

// live.txt for the instance keyed `key`, stamped now (plus an offset in milliseconds).
inline void writeLive(double key, const std::string& lines, double stampOffsetMs = 0) {
    char head[96];
    std::snprintf(head, sizeof head, "TC1 %.17g %.0f\n", key, nowMs() + stampOffsetMs);
    replaceFile(cacheDir() / "live.txt", head + lines);
}

}  // namespace e2e
