/*
 * Reads the Midtones switch from a small text file in the cache folder; a missing folder or file
 * leaves it off.
 */
#include "host/Visibility.h"

#include "diagnostics/CacheFolder.h"
#include "diagnostics/RegularFile.h"

#include <cstdio>

namespace tolvar {

namespace {

constexpr size_t kSwitchBytes = 255;

}  // namespace

bool midtonesSwitchOn(std::string_view text) { return text.find("midtones=1") != std::string_view::npos; }

bool midtonesEnabled() {
    const std::string folder = cacheFolder();
    if (folder.empty()) return false;
    FILE* file = openRegularFile(folder + "/ecw.txt");
    if (file == nullptr) return false;
    char text[kSwitchBytes];
    const size_t count = std::fread(text, 1, kSwitchBytes, file);
    std::fclose(file);
    // The buffer has no terminator, so the view's length confines the search to the bytes actually
    // read.
    return midtonesSwitchOn(std::string_view(text, count));
}

}  // namespace tolvar
