// A HOME of the tool's own under the system's temporary folder, so that what the effect writes into its
// cache folder (logs, the render counter) is this run's alone and the user's own cache folder is neither
// read nor written. The effect fixes its cache folder at first use: make this before the module runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tolvartool {

// TMPDIR when set (it must name a folder: anything else is refused in a sentence), else /tmp.
std::filesystem::path systemTemporaryFolder();

class PrivateHome {
public:
    // `purpose` names the folder ("pick", "render": /tmp/tolvar-render-PID-XXXXXX).
    explicit PrivateHome(const std::string& purpose);
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    std::filesystem::path cacheFolder() const { return path_ / "Library/Caches/TolvarColor"; }

private:
    std::filesystem::path path_;
    std::optional<std::string> savedHome_;
};

// A folder of the run's own under the system's temporary folder, removed with everything in it however the
// run ends. Folders of either kind carry the run's process id in their names, so the next run that makes one
// removes those that killed runs left (see Leftovers.h).
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    void make(const std::string& purpose);  // "luts": /tmp/tolvar-luts-PID-XXXXXX
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The effect finds numbered LUTs under HOME unless TOLVAR_LUT_DIR names their folder; a private HOME must
// not hide the user's own LUT folder, so that folder is named here before HOME changes.
void keepUserLutFolder();

}  // namespace tolvartool
