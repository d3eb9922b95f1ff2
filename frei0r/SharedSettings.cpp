#include "frei0r/SharedSettings.h"

#include <mutex>
#include <new>
#include <vector>

namespace tolvar::frei0r {

namespace {

// The settings some instance holds; they go when the last instance holding them lets go.
struct HeldSettings {
    std::mutex lock;
    std::vector<std::weak_ptr<const PreparedSettings>> held;
};

HeldSettings& heldSettings() {
    static HeldSettings settings;
    return settings;
}

}  // namespace

std::shared_ptr<const PreparedSettings> SharedSettings::prepare(const HostGeometry& geometry,
                                                                const ControlValues& values, int renderWidth,
                                                                int renderHeight) {
    if (held_ != nullptr && held_->madeFrom(geometry, values, renderWidth, renderHeight)) return held_;
    held_.reset();  // before others are built, so that an instance never holds two
    HeldSettings& shared = heldSettings();
    // Held while new settings are built, so that instances starting on the same inputs together build them once.
    const std::lock_guard<std::mutex> guard(shared.lock);
    std::erase_if(shared.held, [](const auto& settings) { return settings.expired(); });
    for (const auto& settings : shared.held) {
        std::shared_ptr<const PreparedSettings> other = settings.lock();
        if (other != nullptr && other->madeFrom(geometry, values, renderWidth, renderHeight))
            return held_ = std::move(other);
    }
    try {
        held_ = std::make_shared<const PreparedSettings>(geometry, values, renderWidth, renderHeight);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    shared.held.push_back(held_);
    return held_;
}

}  // namespace tolvar::frei0r
