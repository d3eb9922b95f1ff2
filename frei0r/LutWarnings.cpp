#include "frei0r/LutWarnings.h"

#include "lut/CubeRefusal.h"
#include "lut/LutCache.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>

namespace tolvar::frei0r {

namespace {

// Several instances (one per frame size or thread in some hosts) meet the same LUT: one line for all.
void sayOnce(const std::string& warning) {
    static std::mutex lock;
    static std::set<std::string> said;
    std::lock_guard guard(lock);
    if (said.insert(warning).second) std::fprintf(stderr, "tolvar_color: warning: %s\n", warning.c_str());
}

}  // namespace

void warnOfUnusableLuts(const ControlValues& values) {
    for (const char* key : {"Input LUT", "Look"}) {
        const auto number = static_cast<int64_t>(std::llround(values.at(findControl(key))));
        if (number < 1 || loadLut(number) != nullptr) continue;  // the cache holds what it could read
        // A chosen file's number means nothing to the user: its path says it all.
        const std::string setting =
            number >= kFirstChosenLutNumber ? std::string(key) + " File" : std::string(key) + "=" + std::to_string(number);
        const auto path = lutPath(number);
        struct stat status {};
        if (!path || ::stat(path->c_str(), &status) != 0)
            sayOnce(setting + " names no LUT file (" + (path ? *path : "no LUT folder") + "); it renders as no LUT");
        else if (const std::string refusal = checkCubeFile(*path).refusal; !refusal.empty())
            sayOnce(setting + ": " + refusal + "; it renders as no LUT");
    }
}

}  // namespace tolvar::frei0r
