// One frame's processor settings: every control value turned into the flags, numbers, LUT references and
// tables that the pixel steps read, one slice per operation. Nothing after fillSettings looks at a control
// value, and nothing outside an operation reads its slice but the frame plan, which says which slices are at
// work.
#pragma once

#include "processor/SettingTypes.h"
#include "processor/ops/Basic.h"
#include "processor/ops/Creative.h"
#include "processor/ops/HslCorrection.h"
#include "processor/ops/HueCurves.h"
#include "processor/ops/InputLut.h"
#include "processor/ops/Key.h"
#include "processor/ops/LogView.h"
#include "processor/ops/Look.h"
#include "processor/ops/Midtones.h"
#include "processor/ops/RgbCurves.h"
#include "processor/ops/Sharpen.h"
#include "processor/ops/Vignette.h"
#include "processor/ops/ColourWheels.h"

namespace tolvar {

struct ControlValues;

// Fixed size and large (mostly tables): allocate it on the heap. The operations in pipeline order.
struct ProcessorSettings {
    LogSettings log;
    InputLutSettings inputLut;
    BasicSettings basic;
    MidtonesSettings midtones;
    LookSettings look;
    CreativeSettings creative;
    RgbCurvesSettings rgbCurves;
    HueCurvesSettings hueCurves;
    WheelsSettings wheels;
    KeySettings key;
    HslSettings hsl;
    VignetteSettings vignette;
    SharpenSettings sharpen;

    // The process-wide transfer tables, attached by buildTables.
    const Table* decodeTable = nullptr;
    const Table* encodeTable = nullptr;
};

// Fills every field but the tables buildTables makes; loads the Input LUT and the Look. Never fails.
void fillSettings(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight,
                  ProcessorSettings& settings);

// Attaches the transfer tables and builds the wheel tables and the vignette grid and gain; must follow
// fillSettings before any step reads the settings.
void buildTables(ProcessorSettings& settings);

// Whether the settings still hold the tables the LUT cache hands out now: a LUT file may change on disk while the
// controls do not.
bool lutsCurrent(const ProcessorSettings& settings);

}  // namespace tolvar
