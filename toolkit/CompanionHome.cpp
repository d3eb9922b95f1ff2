#include "toolkit/CompanionHome.h"

#include "hostsim/Desktop.h"
#include "toolkit/CompanionExchange.h"
#include "toolkit/Interruption.h"
#include "toolkit/Leftovers.h"
#include "toolkit/NumberText.h"
#include "toolkit/WholeFile.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <fstream>
#include <span>
#include <sstream>
#include <string_view>
#include <system_error>

namespace tolvartool {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRenderMarker = "count-renders";
// The marker first: taken out first, so the module stops logging before the logs are cut back.
constexpr const char* kBookkeeping[] = {kRenderMarker, "renders.txt", "render-paths.txt"};
constexpr auto kMainThreadPeriod = std::chrono::milliseconds(20);
constexpr auto kPickPatience = std::chrono::seconds(120);  // as long as tolvar pick-color waits by default

constexpr std::string_view kStartedPrefix = "pick-started-";

// The marker a run makes says so, with the run's process id and the lengths the bookkeeping files had before
// it (or "none"), one per line: a later run takes a killed run's bookkeeping out as that run would have. Any
// other marker is the user's.
constexpr std::string_view kOurMarker = "tolvar render ";
constexpr std::string_view kNoFile = "none";
constexpr size_t kMarkerMost = 4096;

using Bookkeeping = std::vector<std::pair<fs::path, std::optional<std::uintmax_t>>>;

std::string markerText(const Bookkeeping& bookkeeping) {
    std::string text = std::string(kOurMarker) + std::to_string(::getpid()) + "\n";
    for (const auto& [path, size] : std::span(bookkeeping).subspan(1)) {  // after the marker itself
        text += path.filename().string() + " " + (size ? std::to_string(*size) : std::string(kNoFile)) + "\n";
    }
    return text;
}

// The file that was there (its length) or not, for each bookkeeping file, from a marker a run of ours made.
struct MadeMarker {
    pid_t maker = 0;
    Bookkeeping before;
};

std::optional<MadeMarker> readMarker(const fs::path& folder) {
    std::ifstream file(folder / kRenderMarker, std::ios::binary);
    std::string text(kMarkerMost, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || !line.starts_with(kOurMarker)) return std::nullopt;
    const auto maker = numberFromText<pid_t>(std::string_view(line).substr(kOurMarker.size()));
    if (!maker) return std::nullopt;
    MadeMarker marker{*maker, {{folder / kRenderMarker, std::nullopt}}};
    for (const char* name : std::span(kBookkeeping).subspan(1)) {  // after the marker itself
        if (!std::getline(lines, line) || !line.starts_with(std::string(name) + " ")) return std::nullopt;
        const std::string_view size = std::string_view(line).substr(std::strlen(name) + 1);
        if (size == kNoFile) marker.before.emplace_back(folder / name, std::nullopt);
        const auto length = numberFromText<std::uintmax_t>(size);
        if (size != kNoFile && !length) return std::nullopt;
        marker.before.emplace_back(folder / name, length);
    }
    return marker;
}

// A file the run made is removed, a file that was there is cut back to its length; the marker first, so the
// module stops counting before the logs are cut back.
void takeOut(const Bookkeeping& bookkeeping) {
    for (const auto& [path, sizeBefore] : bookkeeping) {
        std::error_code ignored;
        if (sizeBefore) fs::resize_file(path, *sizeBefore, ignored);
        else fs::remove(path, ignored);
    }
}

// The picks the effect has started in the folder, by the name of their "started" answer.
std::set<std::string> startedPicks(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (const std::string name = it->path().filename().string(); name.starts_with(kStartedPrefix))
            names.insert(name);
    return names;
}

}  // namespace

CompanionHome::CompanionHome(bool countRenders) : folder_(companionFolder()) {
    if (const auto marker = readMarker(folder_); marker && leftByGoneRun(folder_ / kRenderMarker, marker->maker, false))
        takeOut(marker->before);
    std::error_code error;
    for (const char* name : kBookkeeping) {
        const fs::path path = folder_ / name;
        const std::uintmax_t size = fs::file_size(path, error);
        bookkeeping_.emplace_back(path, error ? std::nullopt : std::optional(size));
    }
    if (countRenders && !bookkeeping_.front().second) {
        writeWhole(folder_ / kRenderMarker, markerText(bookkeeping_));
        madeMarker_ = true;
    }
    picksBefore_ = startedPicks(folder_);
    mainThread_ = std::jthread([](std::stop_token stop) {
        while (!stop.stop_requested()) {
            hostsim::drainMainQueue();
            std::this_thread::sleep_for(kMainThreadPeriod);
        }
    });
}

CompanionHome::~CompanionHome() {
    mainThread_.request_stop();
    mainThread_.join();
    // A pick the run claimed is answered on the main thread, which this thread now plays, as a host keeps
    // running until the user has picked; a failing or interrupted run leaves at once.
    if (std::uncaught_exceptions() == 0) {
        const auto deadline = std::chrono::steady_clock::now() + kPickPatience;
        hostsim::drainMainQueue();
        while (pendingSignal() == 0 && pickOpen() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kMainThreadPeriod);
            hostsim::drainMainQueue();
        }
    }
    takeOutBookkeeping();
}

bool CompanionHome::pickOpen() const {
    for (const std::string& started : startedPicks(folder_)) {
        if (picksBefore_.count(started)) continue;
        const std::string result = "pick-result-" + started.substr(kStartedPrefix.size());
        std::error_code error;
        if (!fs::exists(folder_ / result, error)) return true;
    }
    return false;
}

void CompanionHome::takeOutBookkeeping() const {
    if (madeMarker_) takeOut(bookkeeping_);
}

RenderHome::RenderHome(const std::string& purpose, bool companion, bool countRenders) {
    if (companion) companion_.emplace(countRenders);
    else private_.emplace(purpose);
}

fs::path RenderHome::cacheFolder() const { return companion_ ? companion_->cacheFolder() : private_->cacheFolder(); }

}  // namespace tolvartool
