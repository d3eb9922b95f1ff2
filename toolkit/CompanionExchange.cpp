/*
 * Requests go out as small text files in one cache folder, and an answer comes back as a file
 * there that is polled for. The writers build their whole text, a tag such as TC1 and then
 * space-separated fields, before handing it to writeWhole. A face request joins both directions:
 * its token names the answer file to wait for. An answer that does not come is an empty optional,
 * not an exception.
 */
#include "toolkit/CompanionExchange.h"
#include "toolkit/Interruption.h"
#include "toolkit/WholeFile.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tolvartool {

namespace fs = std::filesystem;

namespace {
constexpr auto kLookInterval = std::chrono::milliseconds(20);
}

// An empty HOME counts as unset, since it would otherwise give a path relative to the working
// directory. A folder that already exists is no error for create_directories.
fs::path companionFolder() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') throw std::runtime_error("HOME is not set, so there is no cache folder");
    const fs::path folder = fs::path(home) / "Library/Caches/TolvarColor";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error("cannot make the cache folder " + folder.string() + ": " + error.message());
    return folder;
}

std::optional<std::string> waitForFile(const fs::path& path, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // The file is tried before the clock is read, so even a patience of zero gets one look,
        // and a file that is already there is returned although a signal is pending.
        if (std::ifstream in{path, std::ios::binary})
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (std::chrono::steady_clock::now() >= deadline || pendingSignal() != 0) return std::nullopt;
        std::this_thread::sleep_for(kLookInterval);
    }
}

long long nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string exactNumber(double value) {
    // 17 significant digits tell any two doubles apart: 0.1 is written as 0.10000000000000001. The
    // longest such text, with sign and exponent, is 24 characters, so 40 are enough.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void writeLiveFile(const fs::path& folder, double key, const std::string& lines) {
    writeWhole(folder / "live.txt",
               "TC1 " + exactNumber(key) + " " + exactNumber(static_cast<double>(nowMilliseconds())) + "\n" + lines);
}

void writeComparisonFile(const fs::path& folder, int mode, const std::vector<double>& keys, long long reference) {
    // The first key stands before the reference and the others after it: mode 1, keys 5 and 7 and
    // reference 9 give "TC2 1 5 9 7". An empty list throws from at(0) before anything is written.
    std::string text = "TC2 " + std::to_string(mode) + " " + exactNumber(keys.at(0)) + " " + std::to_string(reference);
    for (size_t i = 1; i < keys.size(); ++i) text += " " + exactNumber(keys[i]);
    writeWhole(folder / "compare.txt", text + "\n");
}

void removeComparisonFile(const fs::path& folder) {
    std::error_code error;
    fs::remove(folder / "compare.txt", error);
    // A compare.txt that is already missing sets no error, so removing it twice is fine.
    if (error) throw std::runtime_error("cannot remove compare.txt: " + error.message());
}

std::optional<std::string> askForFaces(const fs::path& folder, const std::string& token, const std::string& picture,
                                       std::chrono::milliseconds patience) {
    const fs::path answer = folder / ("face-result-" + token + ".txt");
    std::error_code ignored;
    fs::remove(answer, ignored);  // an answer to an earlier request under this token is not this one's
    writeWhole(folder / "face-request.txt", "TCF1 " + token + " " + picture + "\n");
    auto text = waitForFile(answer, patience);
    // Also runs when the wait gave nothing; an answer that arrives later stays until the same
    // token is asked again.
    fs::remove(answer, ignored);
    return text;
}

}  // namespace tolvartool
