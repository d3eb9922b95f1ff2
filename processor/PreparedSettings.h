// A frame's settings kept from frame to frame while the controls, the frame geometry and the LUT files stay
// the same, together with the colour cache that belongs to exactly those settings.
#pragma once

#include "controls/ControlValues.h"
#include "processor/ColourCache.h"
#include "processor/Settings.h"

#include <memory>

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

    // Loads the Input LUT and the Look again for settings an owner keeps across frames itself, so that a LUT
    // file replaced on disk takes effect; a changed table starts a new colour memo. Not while a frame reads
    // these settings.
    void refreshLuts();

    // Whether these settings were made from exactly these inputs (bit for bit) and still hold the tables that
    // the LUT cache hands out now.
    bool madeFrom(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight) const;

private:
    HostGeometry geometry_;
    ControlValues values_;
    int renderWidth_, renderHeight_;
    ProcessorSettings settings_;
    std::unique_ptr<ColourCache> colours_;
};

// The settings of a frame: the ones of a recent frame made from the same inputs (the LUT files unchanged),
// else new ones. Null only when memory runs out. Safe to call from several render threads at once.
std::shared_ptr<const PreparedSettings> prepareSettings(const HostGeometry& geometry, const ControlValues& values,
                                                        int renderWidth, int renderHeight);

}  // namespace tolvar
