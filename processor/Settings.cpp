/*
 * Fills a frame's settings slice by slice from the operations list, then completes them with
 * tables, and tells whether their LUTs are still current.
 */
#include "processor/Settings.h"

#include "processor/SettingsSource.h"
#include "processor/Tables.h"

namespace tolvar {

bool lutsCurrent(const ProcessorSettings& settings) {
    return inputLutCurrent(settings.inputLut) && lookCurrent(settings.look);
}

void fillSettings(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight,
                  ProcessorSettings& s) {
    // The source refers to s itself, so each fill can read the slices filled before it; reordering
    // the list changes what a fill finds ready.
    const SettingsSource source{geometry, values, renderWidth, renderHeight, frameScaleOf(geometry.downsampleX), s};
#define TOLVAR_FILL(name, Settings, fill, ...) fill(source, s.name);
    TOLVAR_OPERATIONS(TOLVAR_FILL)
#undef TOLVAR_FILL
}

void buildTables(ProcessorSettings& settings) {
    settings.decodeTable = &decodeTable();
    settings.encodeTable = &encodeTable();
    buildWheelTables(settings.wheels);
    buildVignetteTables(settings.vignette);
}

}  // namespace tolvar
