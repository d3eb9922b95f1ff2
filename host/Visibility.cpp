#include "host/Visibility.h"

#include "diagnostics/CacheFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tolvar {

namespace {

constexpr size_t kSwitchBytes = 255;

}  // namespace

bool midtonesEnabled() {
    const std::string folder = cacheFolder();
    if (folder.empty()) return false;
    FILE* file = std::fopen((folder + "/ecw.txt").c_str(), "rb");
    if (file == nullptr) return false;
    char text[kSwitchBytes + 1];
    const size_t count = std::fread(text, 1, kSwitchBytes, file);
    std::fclose(file);
    text[count] = '\0';
    // The file is text, but a stray NUL must not hide what follows it.
    return std::search(text, text + count, "midtones=1", "midtones=1" + std::strlen("midtones=1")) != text + count;
}

}  // namespace tolvar
