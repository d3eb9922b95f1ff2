// The live file: control values and picture requests that the companion sends one effect instance, valid
// for a few seconds after the companion stamps it.
#pragma once

#include "compare/FileIdentity.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar {

struct ControlValues;

struct LiveOverride {
    int32_t index;  // host index of the control
    double value;
    bool operator==(const LiveOverride&) const = default;
};

struct LiveValues {
    std::vector<LiveOverride> overrides;  // for this instance's frames
    int64_t snapshotRequest = 0;          // a set is written when 1 or more
    int64_t lookPreview = -1;             // LUT number of the look picture; -1 for none
    int64_t referenceRequest = 0;         // a reference is written when 1 or more
    std::vector<LiveOverride> probes;     // for the snapshot only
};

struct LiveText {
    double key = 0;    // the instance's "Snapshot" value
    double stamp = 0;  // the companion's clock when it wrote the file, in ms since 1970
    LiveValues values;
};

constexpr size_t kLiveFileLimit = 32766;  // longer files are ignored as a whole
constexpr double kLiveFreshMs = 3000;

// The text of a live file; nothing unless its first line is "TC1 <key> <stamp>".
std::optional<LiveText> parseLiveText(std::string_view text);

// The live file at one path, read again only when it changes.
class LiveFile {
public:
    explicit LiveFile(std::string path) : path_(std::move(path)) {}
    // What the file says for this key at local time nowMs; empty unless it names the key and is fresh.
    LiveValues read(double key, double nowMs);

private:
    const std::string path_;
    std::mutex lock_;
    FileIdentity seen_;
    std::optional<LiveText> state_;
};

// The local clock in ms since 1970, as the companion stamps it.
double liveClockMs();

// The process-wide reading of the cache folder's live.txt for the instance with this key.
LiveValues readLive(double key);

// Writes overrides or probes into control values; a checkbox takes 1 for any value but 0.
void applyLiveValues(ControlValues& values, const std::vector<LiveOverride>& pairs);

}  // namespace tolvar
