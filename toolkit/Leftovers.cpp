/*
 * Files left by killed runs are recognised by the process id in their names and removed once that
 * process is gone. The folder scan finds candidates by name, and leftByGoneRun has the last word
 * on ownership, file type and maker.
 */
#include "toolkit/Leftovers.h"

#include "toolkit/WholeFile.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>

namespace tolvartool {

namespace fs = std::filesystem;

bool leftByGoneRun(const fs::path& path, pid_t maker, bool folder) {
    struct stat status {};
    // lstat looks at a link itself, not its target, so a link fails the type test below.
    if (::lstat(path.c_str(), &status) != 0 || status.st_uid != ::geteuid()) return false;
    if (folder ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) return false;
    // A process of another user that reuses the id answers EPERM: only "no such process" means gone.
    return maker > 0 && maker != ::getpid() && ::kill(maker, 0) != 0 && errno == ESRCH;
}

void removeGoneRunsTemporaries(const std::vector<fs::path>& outputs) {
    std::map<fs::path, std::vector<fs::path>> byFolder;
    // Grouping by folder means each folder is read once however many outputs it holds; a bare
    // "out.mov" has no parent and goes under ".".
    for (const fs::path& output : outputs)
        byFolder[output.has_parent_path() ? output.parent_path() : fs::path(".")].push_back(output);
    for (const auto& [folder, named] : byFolder) {
        std::error_code error;
        // A folder that cannot be read ends only its own loop, and the next folder is still
        // scanned.
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.find(kTemporaryMark) == std::string::npos) continue;  // most names: no temporary file at all
            for (const fs::path& output : named) {
                const auto maker = temporaryMakerBeside(output, name);
                if (!maker) continue;
                if (leftByGoneRun(it->path(), *maker, false)) ::unlink(it->path().c_str());
                break;
            }
        }
    }
}

}  // namespace tolvartool
