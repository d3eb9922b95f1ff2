// The cache folder a render's effect works in. By default a private HOME of the tool's own, so the user's cache
// folder is neither read nor written. With --companion the effect works in the user's own cache folder, as in a
// host: live values, the comparison view, snapshot, reference and pick requests reach the frames, and the tool
// plays the host's main thread so a claimed pick starts and answers.
//
// The tool's bookkeeping (the count-renders marker, renders.txt and render-paths.txt it reads back) has to sit
// in that same folder while frames render, since the module keeps it there; a run that made the marker takes
// it out again when it ends: a file the run made is removed, a file that was there is cut back to its length.
// While the user's own marker exists the user is counting renders, and those files are theirs: this run's frames
// count as a host's do.
#pragma once

#include "toolkit/PrivateHome.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tolvartool {

class CompanionHome {
public:
    // `countRenders`: the run reads back the path of each frame, so the marker is made when missing.
    explicit CompanionHome(bool countRenders);  // throws when HOME is not set
    // Waits for a colour pick this run claimed to be answered, unless the run is failing; then takes the
    // bookkeeping out.
    ~CompanionHome();
    CompanionHome(const CompanionHome&) = delete;
    CompanionHome& operator=(const CompanionHome&) = delete;

    const std::filesystem::path& cacheFolder() const { return folder_; }

private:
    bool pickOpen() const;
    void takeOutBookkeeping() const;

    std::filesystem::path folder_;
    bool madeMarker_ = false;
    std::vector<std::pair<std::filesystem::path, std::optional<std::uintmax_t>>> bookkeeping_;  // size before
    std::set<std::string> picksBefore_;
    std::jthread mainThread_;
};

class RenderHome {
public:
    // `companion`: the user's own cache folder; otherwise a private HOME, named by `purpose`, made before the
    // module runs. `countRenders` as for CompanionHome.
    RenderHome(const std::string& purpose, bool companion, bool countRenders);
    std::filesystem::path cacheFolder() const;

private:
    std::optional<PrivateHome> private_;
    std::optional<CompanionHome> companion_;
};

}  // namespace tolvartool
