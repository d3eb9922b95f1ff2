// The companion's side of the cache folder: requests written whole, answers waited for.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace tolvarcli {

// HOME + "/Library/Caches/TolvarColor", created when missing; throws when HOME is not set.
std::filesystem::path companionFolder();

// Writes text under a temporary name beside path and moves it onto path, so the effect never reads
// half a file; throws naming the path when it cannot.
void writeWhole(const std::filesystem::path& path, const std::string& text);

// The file's text once it exists, or none when the time runs out.
std::optional<std::string> waitForFile(const std::filesystem::path& path, std::chrono::milliseconds patience);

// The wall clock in whole milliseconds since 1970, as requests carry it.
long long nowMilliseconds();

}  // namespace tolvarcli
