/*
 * Makes folders for one run under the temporary folder and, for the life of a PrivateHome, points
 * HOME at such a folder. Both classes get theirs from makeRunFolder, which first removes the
 * folders of runs that are gone, known by the process id in the name, and then makes a new one.
 * HOME belongs to the whole process, so keepUserLutFolder has to be called before a PrivateHome is
 * constructed.
 */
#include "toolkit/PrivateHome.h"

#include "lut/LutCache.h"
#include "toolkit/Leftovers.h"
#include "toolkit/NumberText.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace tolvartool {

namespace fs = std::filesystem;

fs::path systemTemporaryFolder() {
    const char* named = std::getenv("TMPDIR");
    if (named == nullptr || *named == '\0') return "/tmp";
    std::error_code problem;
    if (!fs::is_directory(named, problem))
        throw std::runtime_error("TMPDIR names " + std::string(named) + ", which is " +
                                 (fs::exists(named, problem) ? "not a folder" : "no folder that exists") +
                                 "; name a folder there or unset it");
    return named;
}

namespace {

constexpr std::string_view kFolderStart = "tolvar-";
constexpr size_t kUniqueLetters = 6;  // mkdtemp's XXXXXX

// The process that made a folder of ours named "tolvar-PURPOSE-PID-XXXXXX", or nothing for any other name.
std::optional<pid_t> folderMaker(std::string_view name) {
    // The 4 is the least that stands between the two ends: a purpose letter, a dash, a digit and a
    // dash. Shorter names stop here, which keeps the index below in range.
    if (!name.starts_with(kFolderStart) || name.size() < kFolderStart.size() + kUniqueLetters + 4) return std::nullopt;
    name.remove_prefix(kFolderStart.size());
    if (name[name.size() - kUniqueLetters - 1] != '-') return std::nullopt;
    name.remove_suffix(kUniqueLetters + 1);  // "-XXXXXX"
    // "tolvar-render-123-abcdef" is "render-123" by now; the last dash parts the purpose from the
    // process id.
    const size_t dash = name.rfind('-');
    if (dash == 0 || dash == std::string_view::npos) return std::nullopt;
    // A purpose must be lower-case a to z only, or later runs do not recognise its folder.
    for (const char c : name.substr(0, dash))
        if (c < 'a' || c > 'z') return std::nullopt;
    return numberFromText<pid_t>(name.substr(dash + 1));
}

// Our folders whose runs were killed before they could remove them.
void removeGoneRunsFolders(const fs::path& temporary) {
    std::error_code error;
    // A folder that cannot be listed ends the sweep quietly, and a failed removal is ignored:
    // leftovers must not stop this run.
    for (fs::directory_iterator it(temporary, error), end; !error && it != end; it.increment(error)) {
        const auto maker = folderMaker(it->path().filename().string());
        std::error_code ignored;
        if (maker && leftByGoneRun(it->path(), *maker, true)) fs::remove_all(it->path(), ignored);
    }
}

// A new folder of this run's own, "tolvar-PURPOSE-PID-XXXXXX", the process id telling a later run whose it is.
fs::path makeRunFolder(const std::string& purpose) {
    const fs::path temporary = systemTemporaryFolder();
    removeGoneRunsFolders(temporary);
    // mkdtemp writes the unique letters over the X's in place, so the string must be writable and
    // afterwards holds the real name.
    std::string pattern = (temporary / (std::string(kFolderStart) + purpose + "-" + std::to_string(::getpid()) + "-" +
                                        std::string(kUniqueLetters, 'X')))
                              .string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder in " + temporary.string() + ": " +
                                 std::strerror(errno));
    return pattern;
}

}  // namespace

PrivateHome::PrivateHome(const std::string& purpose) : path_(makeRunFolder(purpose)) {
    fs::create_directories(cacheFolder());
    // Copied before setenv, which may invalidate getenv's pointer. With HOME unset, savedHome_
    // stays empty and the destructor unsets HOME again.
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    ::setenv("HOME", path_.c_str(), 1);
}

PrivateHome::~PrivateHome() {
    if (savedHome_) ::setenv("HOME", savedHome_->c_str(), 1);
    else ::unsetenv("HOME");
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // The path is empty when make was never called.
    if (!path_.empty()) fs::remove_all(path_, ignored);
}

void TemporaryFolder::make(const std::string& purpose) { path_ = makeRunFolder(purpose); }

void keepUserLutFolder() {
    const char* named = std::getenv("TOLVAR_LUT_DIR");
    // A folder the user already named wins; an empty value counts as unset.
    if (named != nullptr && *named != '\0') return;
    if (const auto path = tolvar::lutPath(1)) ::setenv("TOLVAR_LUT_DIR", fs::path(*path).parent_path().c_str(), 1);
}

}  // namespace tolvartool
