// A frame's settings kept from frame to frame while the controls, the frame geometry and the LUT files stay
// the same, together with the colour cache that belongs to exactly those settings.
#pragma once

#include "controls/ControlValues.h"
#include "processor/ColourCache.h"
#include "processor/Settings.h"

#include <array>
#include <cstddef>
#include <memory>
#include <mutex>

namespace tolvar {

class PreparedSettings {
public:
    // Fills and completes the settings (fillSettings, then buildTables).
    PreparedSettings(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight);
    PreparedSettings(const PreparedSettings&) = delete;
    PreparedSettings& operator=(const PreparedSettings&) = delete;

    const ProcessorSettings& settings() const { return settings_; }
    // A memo of the settings' own results, so it fills while the settings stay read-only.
    ColourCache& colours() const { return *colours_; }

    // Whether these settings were made from exactly these inputs (bit for bit) and still hold the tables that
    // the LUT cache hands out now, so that a LUT file replaced on disk takes effect.
    bool madeFrom(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight) const;

private:
    HostGeometry geometry_;
    ControlValues values_;
    int renderWidth_, renderHeight_;
    ProcessorSettings settings_;
    std::unique_ptr<ColourCache> colours_;
};

// The settings of the last few frames, each handed out again for a frame it was made from (madeFrom). Safe
// to use from several render threads at once.
class SettingsKeeper {
public:
    static constexpr size_t kMostKept = 2;

    // Keeps `kept` settings (1 to kMostKept), dropping the least recently handed out first.
    explicit SettingsKeeper(size_t kept);
    SettingsKeeper(const SettingsKeeper&) = delete;
    SettingsKeeper& operator=(const SettingsKeeper&) = delete;

    // The kept settings made from these inputs, else new ones, kept in place of the least recent. Null only
    // when memory runs out.
    std::shared_ptr<const PreparedSettings> prepare(const HostGeometry& geometry, const ControlValues& values,
                                                    int renderWidth, int renderHeight);

private:
    const size_t kept_;
    std::mutex lock_;
    std::array<std::shared_ptr<const PreparedSettings>, kMostKept> mostRecentFirst_;
};

// The settings of a frame of the effect interface, through the process's keeper. It keeps two, so that two
// render threads on neighbouring frames of different grades do not evict each other's.
std::shared_ptr<const PreparedSettings> prepareSettings(const HostGeometry& geometry, const ControlValues& values,
                                                        int renderWidth, int renderHeight);

}  // namespace tolvar
