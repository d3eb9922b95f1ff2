/*
 * Exchanges text files with the effect through a cache folder under HOME. Nothing but the files
 * themselves links the two sides: the appearance of a file is the signal, so waitForFile polls for
 * it, and writeWhole lets a file appear only when complete.
 */
#include "cli/CompanionExchange.h"
#include "cli/WholeFile.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tolvarcli {

namespace fs = std::filesystem;

namespace {
constexpr auto kLookInterval = std::chrono::milliseconds(20);
}

fs::path companionFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is not set, so there is no cache folder");
    const fs::path folder = fs::path(home) / "Library/Caches/TolvarColor";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot make the cache folder " + folder.string() + ": " + error.message());
    return folder;
}

void writeWhole(const fs::path& path, const std::string& text) {
    if (std::string error; !replaceFile(path.string(), text, error)) throw std::runtime_error(error);
}

std::optional<std::string> waitForFile(const fs::path& path, std::chrono::milliseconds patience) {
    // The steady clock, so that setting the wall clock during the wait neither shortens nor
    // lengthens it.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // The look comes before the deadline test, so a patience of zero still looks once and a
        // file that arrives during the last sleep is found.
        if (std::ifstream in{path, std::ios::binary})
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(kLookInterval);
    }
}

long long nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace tolvarcli
