// The companion's side of the cache folder: requests written whole, answers waited for.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvartool {

// HOME + "/Library/Caches/TolvarColor", created when missing; throws when HOME is not set.
std::filesystem::path companionFolder();

// The file's text once it exists, or none when the time runs out or a signal is caught (see Interruption.h).
std::optional<std::string> waitForFile(const std::filesystem::path& path, std::chrono::milliseconds patience);

// The wall clock in whole milliseconds since 1970, as requests carry it.
long long nowMilliseconds();

// A number with every digit, so the effect reads back exactly the value written.
std::string exactNumber(double value);

// live.txt for the instance keyed `key`, stamped now (the effect takes it for 3 seconds from this moment),
// with these lines ("NAME=VALUE\n" each) after the first.
void writeLiveFile(const std::filesystem::path& folder, double key, const std::string& lines);

// compare.txt: reference picture `reference` shown in layout `mode` (0 side by side, 1 split left and right,
// 2 split top and bottom) on the instances keyed `keys` (at least one).
void writeComparisonFile(const std::filesystem::path& folder, int mode, const std::vector<double>& keys,
                         long long reference);
// No comparison view any more; throws when a file there cannot be removed.
void removeComparisonFile(const std::filesystem::path& folder);

// Asks the effect's face finder (started in this process by a Premiere Pro host) for the faces in the picture
// file at `picture`, an absolute path that does not end in a space or a line end; the answer's text
// ("faces N" and a line per face), or none when it did not come within `patience` or a signal was caught. The
// answer file is taken out.
std::optional<std::string> askForFaces(const std::filesystem::path& folder, const std::string& token,
                                       const std::string& picture, std::chrono::milliseconds patience);

}  // namespace tolvartool
