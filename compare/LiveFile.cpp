/*
 * Turns the text of live.txt into control overrides, probes and picture requests for one effect
 * instance. readLive passes each call to one process-wide LiveFile, whose read parses the file
 * again only when its identity changes, but checks the key and the stamp's age on every call. A
 * missing, malformed, foreign or stale file gives default values. applyLiveValues then writes the
 * resulting pairs into the control values by host index.
 */
#include "compare/LiveFile.h"

#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"
#include "controls/ControlValues.h"
#include "diagnostics/CacheFolder.h"
#include "diagnostics/CompanionFields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/time.h>

namespace tolvar {
namespace {

constexpr std::string_view kProbePrefix = "Probe ";

// An unknown name gives 0. Host indices start at 1, so callers can use the result directly as a
// condition.
int32_t liveControl(std::string_view name) {
    const auto& names = liveNameIndex();
    const auto found = names.find(name);
    return found == names.end() ? 0 : found->second;
}

// A request number; 0 (none) unless the value is one whole number within its type.
int64_t requestNumber(std::string_view value) {
    const auto number = wholeField(nextField(value));
    return number && nextField(value).empty() ? *number : 0;
}

// Splits at the first '='; a line without one is ignored. The request names are tested before the
// control lookup.
void parseLine(std::string_view line, LiveValues& values) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    const std::string_view name = line.substr(0, equals);
    const std::string value(line.substr(equals + 1));
    if (name == "Snapshot Request") {
        values.snapshotRequest = requestNumber(value);
    } else if (name == "Look Preview") {
        // A present but unusable or negative number becomes 0, so -1 is left only when the line is
        // absent.
        values.lookPreview = std::max<int64_t>(0, requestNumber(value));
    } else if (name == "Reference Request") {
        values.referenceRequest = requestNumber(value);
    } else if (name.starts_with(kProbePrefix)) {
        // "Probe Exposure=1.5" becomes the pair of Exposure's index and 1.5. strtod gives 0 for
        // text that is no number.
        if (const int32_t index = liveControl(name.substr(kProbePrefix.size())))
            values.probes.push_back({index, std::strtod(value.c_str(), nullptr)});
    } else if (const int32_t index = liveControl(name)) {
        values.overrides.push_back({index, std::strtod(value.c_str(), nullptr)});
    }
}

}  // namespace

std::optional<LiveText> parseLiveText(std::string_view text) {
    size_t lineEnd = text.find('\n');
    std::string_view first = text.substr(0, lineEnd);
    // Each nextField call moves `first` on by a field, so the tag, key and stamp must be read in
    // this order.
    if (nextField(first) != "TC1") return std::nullopt;
    const auto key = numberField(nextField(first));
    const auto stamp = numberField(nextField(first));
    if (!key || !stamp) return std::nullopt;
    LiveText live;
    live.key = *key;
    live.stamp = *stamp;
    // A last line without a newline is still parsed.
    while (lineEnd != std::string_view::npos) {
        const size_t start = lineEnd + 1;
        lineEnd = text.find('\n', start);
        parseLine(text.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start),
                  live.values);
    }
    return live;
}

LiveValues LiveFile::read(double key, double nowMs) {
    const FileIdentity identity = identityOf(path_);
    if (!identity.exists) return {};
    std::optional<LiveText> live;
    {
        // Guards seen_ and state_. The result is copied under the lock, so the age check and the
        // move below work on a private copy.
        std::lock_guard guard(lock_);
        if (identity != seen_) {
            // Recorded before reading, so a file that proves unusable is not parsed again until it
            // changes.
            seen_ = identity;
            state_.reset();
            // Asks for one byte past the limit, so that the size check can tell an overlong file
            // from one that just fits.
            const std::vector<uint8_t> bytes = readFileStart(path_, kLiveFileLimit + 1, kLiveFileLimit + 1);
            if (!bytes.empty() && bytes.size() <= kLiveFileLimit)
                state_ = parseLiveText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        }
        // The parsed text stays cached on a key mismatch, ready for the instance it names.
        if (!state_ || state_->key != key) return {};
        live = state_;
    }
    // The distance counts both ways: a stamp more than 3000 ms ahead is refused too.
    if (!(std::fabs(nowMs - live->stamp) <= kLiveFreshMs)) return {};  // a NaN stamp is never fresh
    return std::move(live->values);
}

double liveClockMs() {
    timeval now;
    ::gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) * 1000 + static_cast<double>(now.tv_usec / 1000);
}

LiveValues readLive(double key) {
    const std::string folder = cacheFolder();
    if (folder.empty()) return {};
    // Built at the first call that has a folder; the path then stays fixed for the life of the
    // process.
    static LiveFile live(folder + "/live.txt");
    return live.read(key, liveClockMs());
}

void applyLiveValues(ControlValues& values, const std::vector<LiveOverride>& pairs) {
    const std::vector<ControlRecord>& table = controlTable();
    for (const LiveOverride& pair : pairs) {
        // byIndex is addressed by the host index itself, the table by index - 1; an index outside
        // the table is skipped.
        if (pair.index < 1 || pair.index > static_cast<int32_t>(table.size())) continue;
        const bool checkbox = table[static_cast<size_t>(pair.index) - 1].kind == ControlKind::Checkbox;
        values.byIndex[static_cast<size_t>(pair.index)] = checkbox ? (pair.value != 0 ? 1.0 : 0.0) : pair.value;
    }
}

}  // namespace tolvar
