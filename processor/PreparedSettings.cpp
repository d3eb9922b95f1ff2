#include "processor/PreparedSettings.h"

#include "lut/LutCache.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tolvar {

namespace {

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

bool PreparedSettings::madeFrom(const HostGeometry& geometry, const ControlValues& values, int renderWidth,
                                int renderHeight) const {
    // Bit for bit, so that a NaN control matches itself and -0 is not taken for 0.
    if (renderWidth != renderWidth_ || renderHeight != renderHeight_ || !sameGeometry(geometry, geometry_) ||
        std::memcmp(values.byIndex.data(), values_.byIndex.data(), sizeof values_.byIndex) != 0)
        return false;
    // The LUTs as fillSettings would load them now: a file changed on disk gives a new table.
    return lutsCurrent(settings_);
}

SettingsKeeper::SettingsKeeper(size_t kept) : kept_(std::clamp<size_t>(kept, 1, kMostKept)) {}

std::shared_ptr<const PreparedSettings> SettingsKeeper::prepare(const HostGeometry& geometry,
                                                                const ControlValues& values, int renderWidth,
                                                                int renderHeight) {
    std::array<std::shared_ptr<const PreparedSettings>, kMostKept> candidates;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        candidates = mostRecentFirst_;
    }
    // Compared outside the lock: asking the LUT cache may look at the disk.
    std::shared_ptr<const PreparedSettings> found;
    for (const auto& candidate : candidates)
        if (candidate && candidate->madeFrom(geometry, values, renderWidth, renderHeight)) {
            found = candidate;
            break;
        }
    if (found == nullptr) {
        {
            // The least recent makes way before the new ones are built, so the two are not held at once.
            const std::lock_guard<std::mutex> hold(lock_);
            if (mostRecentFirst_[kept_ - 1] == candidates[kept_ - 1]) mostRecentFirst_[kept_ - 1].reset();
        }
        candidates = {};
        try {
            found = std::make_shared<const PreparedSettings>(geometry, values, renderWidth, renderHeight);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    const std::lock_guard<std::mutex> hold(lock_);
    const auto kept = mostRecentFirst_.begin(), keptEnd = kept + static_cast<ptrdiff_t>(kept_);
    auto at = std::find(kept, keptEnd, found);
    if (at == keptEnd) at = keptEnd - 1;  // the least recent makes way
    std::rotate(kept, at, at + 1);
    *kept = found;
    return found;
}

std::shared_ptr<const PreparedSettings> prepareSettings(const HostGeometry& geometry, const ControlValues& values,
                                                        int renderWidth, int renderHeight) {
    static SettingsKeeper keeper(SettingsKeeper::kMostKept);
    return keeper.prepare(geometry, values, renderWidth, renderHeight);
}

}  // namespace tolvar
