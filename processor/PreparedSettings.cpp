#include "processor/PreparedSettings.h"

#include "lut/LutCache.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <new>

namespace tolvar {

namespace {

// Two, so that two render threads on neighbouring frames of different grades do not evict each other's.
constexpr size_t kKeptSettings = 2;

struct RecentSettings {
    std::mutex lock;
    std::array<std::shared_ptr<const PreparedSettings>, kKeptSettings> mostRecentFirst;
};

RecentSettings& recentSettings() {
    static RecentSettings recent;
    return recent;
}

bool sameGeometry(const HostGeometry& a, const HostGeometry& b) {
    return a.layerWidth == b.layerWidth && a.layerHeight == b.layerHeight && a.downsampleX.num == b.downsampleX.num &&
           a.downsampleX.den == b.downsampleX.den && a.downsampleY.num == b.downsampleY.num &&
           a.downsampleY.den == b.downsampleY.den && a.originX == b.originX && a.originY == b.originY;
}

}  // namespace

PreparedSettings::PreparedSettings(const HostGeometry& geometry, const ControlValues& values, int renderWidth,
                                   int renderHeight)
    : geometry_(geometry),
      values_(values),
      renderWidth_(renderWidth),
      renderHeight_(renderHeight),
      settings_(),
      colours_(std::make_unique<ColourCache>()) {
    fillSettings(geometry, values, renderWidth, renderHeight, settings_);
    buildTables(settings_);
}

void PreparedSettings::refreshLuts() {
    if (tolvar::refreshLuts(settings_)) colours_ = std::make_unique<ColourCache>();
}

bool PreparedSettings::madeFrom(const HostGeometry& geometry, const ControlValues& values, int renderWidth,
                                int renderHeight) const {
    // Bit for bit, so that a NaN control matches itself and -0 is not taken for 0.
    if (renderWidth != renderWidth_ || renderHeight != renderHeight_ || !sameGeometry(geometry, geometry_) ||
        std::memcmp(values.byIndex.data(), values_.byIndex.data(), sizeof values_.byIndex) != 0)
        return false;
    // The LUTs as fillSettings would load them now: a file changed on disk gives a new table.
    return lutsCurrent(settings_);
}

std::shared_ptr<const PreparedSettings> prepareSettings(const HostGeometry& geometry, const ControlValues& values,
                                                        int renderWidth, int renderHeight) {
    RecentSettings& recent = recentSettings();
    std::array<std::shared_ptr<const PreparedSettings>, kKeptSettings> candidates;
    {
        const std::lock_guard<std::mutex> hold(recent.lock);
        candidates = recent.mostRecentFirst;
    }
    // Compared outside the lock: asking the LUT cache may look at the disk.
    std::shared_ptr<const PreparedSettings> found;
    for (const auto& candidate : candidates)
        if (candidate && candidate->madeFrom(geometry, values, renderWidth, renderHeight)) {
            found = candidate;
            break;
        }
    if (found == nullptr) {
        found = std::shared_ptr<const PreparedSettings>(
            new (std::nothrow) PreparedSettings(geometry, values, renderWidth, renderHeight));
        if (found == nullptr) return nullptr;
    }
    const std::lock_guard<std::mutex> hold(recent.lock);
    auto& kept = recent.mostRecentFirst;
    auto at = std::find(kept.begin(), kept.end(), found);
    if (at == kept.end()) at = kept.end() - 1;  // the least recent makes way
    std::rotate(kept.begin(), at, at + 1);
    kept.front() = found;
    return found;
}

}  // namespace tolvar
