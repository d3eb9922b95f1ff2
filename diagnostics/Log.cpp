/*
 * Appends single lines to files in the cache folder, opening and closing the file for each one.
 * The panel and card logs spend a per-process allowance of calls. The two render logs have no such
 * limit but write only while a marker file exists, and they share the remembered answer to that
 * check. Where the folder or file is not available, the line is dropped without an error.
 */
#include "diagnostics/Log.h"

#include "diagnostics/CacheFolder.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace tolvar {

namespace {

std::atomic<int> uiLogCount{0};
std::atomic<int> gpuLogCount{0};
// The second in which the marker was last looked for, and below it what was found; both render
// logs use the pair.
std::atomic<long long> renderCheckSecond{0};
std::atomic<bool> renderMarkerPresent{false};

// Uses up args; the caller that started the list also ends it.
void appendLine(const std::string& path, const char* prefix, const char* format, va_list args) {
    FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) return;
    if (prefix != nullptr) std::fputs(prefix, file);
    std::vfprintf(file, format, args);
    std::fputc('\n', file);
    std::fclose(file);
}

}  // namespace

void logUi(const char* format, ...) {
    // fetch_add returns the count before this call, so counts 0 to 300 pass. A call uses up its
    // place even if no line gets written afterwards.
    if (uiLogCount.fetch_add(1) >= kUiLogLineLimit) return;
    const std::string folder = cacheFolder();
    if (folder.empty()) return;
    va_list args;
    va_start(args, format);
    appendLine(folder + "/ui-log.txt", nullptr, format, args);
    va_end(args);
}

void logGpu(const char* format, ...) {
    if (gpuLogCount.fetch_add(1) >= kGpuLogLineLimit) return;
    const std::string folder = cacheFolderFromHome();
    if (folder.empty()) return;
    // Each rfind cuts one level: "/h/Library/Caches/TolvarColor" gives "/h/Library/Caches", then
    // "/h/Library". mkdir makes a single level, so the outermost has to come first.
    const std::string caches = folder.substr(0, folder.rfind('/'));
    // The folder sits two levels below HOME; each level is made when missing (an existing one is fine).
    ::mkdir(caches.substr(0, caches.rfind('/')).c_str(), 0755);
    ::mkdir(caches.c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    char prefix[96];
    std::snprintf(prefix, sizeof prefix, "%ld %s: ", static_cast<long>(std::time(nullptr)), kMatchName);
    va_list args;
    va_start(args, format);
    appendLine(folder + "/gpu-log.txt", prefix, format, args);
    va_end(args);
}

namespace {

// The wall-clock time in milliseconds while the count-renders marker exists (looked at once a second at
// most); nothing otherwise.
std::optional<double> renderLogTimestamp(const std::string& folder) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    // Only the first caller in a new second sees a different old value and runs stat. The others
    // use the stored answer, so a marker added or removed may be noticed up to a second late.
    if (renderCheckSecond.exchange(now.tv_sec) != now.tv_sec) {
        struct stat info {};
        renderMarkerPresent.store(::stat((folder + "/count-renders").c_str(), &info) == 0);
    }
    if (!renderMarkerPresent.load()) return std::nullopt;
    // Whole milliseconds: 5 s and 678901 us give 5678.
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_usec / 1000);
}

}  // namespace

void logRender(const char* source, int count, double time) {
    const std::string folder = cacheFolder();
    if (folder.empty()) return;
    const auto milliseconds = renderLogTimestamp(folder);
    if (!milliseconds) return;
    FILE* file = std::fopen((folder + "/renders.txt").c_str(), "a");
    if (file == nullptr) return;
    // The line puts the time before the count, the reverse of the parameters.
    std::fprintf(file, "%.0f %s %.0f %d\n", *milliseconds, source, time, count);
    std::fclose(file);
}

void logRenderPath(const char* source, double time, const char* path) {
    const std::string folder = cacheFolder();
    if (folder.empty()) return;
    const auto milliseconds = renderLogTimestamp(folder);
    if (!milliseconds) return;
    FILE* file = std::fopen((folder + "/render-paths.txt").c_str(), "a");
    if (file == nullptr) return;
    std::fprintf(file, "%.0f %s %.0f %s\n", *milliseconds, source, time, path);
    std::fclose(file);
}

}  // namespace tolvar
