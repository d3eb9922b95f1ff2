#include "cli/CompanionHome.h"

#include "cli/CompanionExchange.h"
#include "cli/Interruption.h"
#include "hostsim/Desktop.h"

#include <chrono>
#include <exception>
#include <fstream>
#include <system_error>

namespace tolvarcli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRenderMarker = "count-renders";
// The marker first: taken out first, so the module stops logging before the logs are cut back.
constexpr const char* kBookkeeping[] = {kRenderMarker, "renders.txt", "render-paths.txt"};
constexpr auto kMainThreadPeriod = std::chrono::milliseconds(20);
constexpr auto kPickPatience = std::chrono::seconds(120);  // as long as tolvar pick-color waits by default

constexpr std::string_view kStartedPrefix = "pick-started-";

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
    std::error_code error;
    for (const char* name : kBookkeeping) {
        const fs::path path = folder_ / name;
        const std::uintmax_t size = fs::file_size(path, error);
        bookkeeping_.emplace_back(path, error ? std::nullopt : std::optional(size));
    }
    if (countRenders && !bookkeeping_.front().second)
        madeMarker_ = static_cast<bool>(std::ofstream(folder_ / kRenderMarker, std::ios::binary) << "tolvar render\n");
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
    if (!madeMarker_) return;
    for (const auto& [path, sizeBefore] : bookkeeping_) {
        std::error_code ignored;
        if (sizeBefore) fs::resize_file(path, *sizeBefore, ignored);
        else fs::remove(path, ignored);
    }
}

RenderHome::RenderHome(const std::string& purpose, bool companion, bool countRenders) {
    if (companion) companion_.emplace(countRenders);
    else private_.emplace(purpose);
}

fs::path RenderHome::cacheFolder() const { return companion_ ? companion_->cacheFolder() : private_->cacheFolder(); }

}  // namespace tolvarcli
