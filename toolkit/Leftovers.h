// What a run of ours leaves when it is killed outright (SIGKILL, a crash, a power cut), where nothing of its own
// clean-up runs: its private folders in the system's temporary folder and its hidden temporary files beside
// OUT. Their names carry the maker's process id, so a later run knows them as ours and removes them once that
// process is gone. Only the user's own files of our names are touched; a live run's are left alone.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace tolvartool {

// Whether `path` (a folder when `folder`, else a file; never a link) is the user's own and its maker, the
// process `maker`, no longer runs.
bool leftByGoneRun(const std::filesystem::path& path, pid_t maker, bool folder);

// Removes the temporary files beside each output that runs no longer running left there under that output's
// name (temporaryNameBeside); other files, and other names' temporary files, are left alone.
void removeGoneRunsTemporaries(const std::vector<std::filesystem::path>& outputs);

}  // namespace tolvartool
