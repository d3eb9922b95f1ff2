// Every operation of the pipeline, listed once with the functions that fill its settings slice, pack it for the
// card and run it. ProcessorSettings' slices, fillSettings and packFrame are made from TOLVAR_OPERATIONS; the
// frame plan, the scalar and the vector walkers from TOLVAR_COLOUR_STEPS, and a test holds the card's stageA to
// it. A new operation is its own files, its include here and one line below.
#pragma once

#include "processor/ops/Basic.h"
#include "processor/ops/ColourWheels.h"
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

// The colour steps before the key, in pipeline order, one line each:
// STEP(name, Settings, fill, pack, scalar step, vector step). name is the step's slice in ProcessorSettings and
// its pointer in ColourSteps, set while the slice is atWork(). fill(const SettingsSource&, Settings&) fills the
// slice; pack(const Settings&, PackedFrame&) writes its block fields (its tables have their fixed place in the
// table buffer, laid out by packFrame; a new operation's pack appends its own after them). The scalar step
// (over Rgb) and the vector step (over ColourPlanes, VectorSteps.cpp) take the slice, the colours and the count,
// and the sharpen detail or what is known of the incoming colours when they read it. The card's step of the
// same operation is the scalar step's name with Px for Run.
#define TOLVAR_COLOUR_STEPS(STEP)                                                                \
    STEP(log, LogSettings, fillLogView, packLogView, logViewRun, LogViewRun)                     \
    STEP(inputLut, InputLutSettings, fillInputLut, packInputLut, inputLutRun, InputLutRun)       \
    STEP(basic, BasicSettings, fillBasic, packBasic, basicRun, BasicRun)                         \
    STEP(midtones, MidtonesSettings, fillMidtones, packMidtones, midtonesRun, MidtonesRun)       \
    STEP(look, LookSettings, fillLook, packLook, lookRun, LookRun)                               \
    STEP(creative, CreativeSettings, fillCreative, packCreative, creativeRun, CreativeRun)       \
    STEP(rgbCurves, RgbCurvesSettings, fillRgbCurves, packRgbCurves, rgbCurvesRun, RgbCurvesRun) \
    STEP(hueCurves, HueCurvesSettings, fillHueCurves, packHueCurves, hueCurvesRun, HueCurvesRun) \
    STEP(wheels, WheelsSettings, fillWheels, packWheels, wheelsRun, WheelsRun)

// The operations after the colour steps: OP(name, Settings, fill, pack). The key and its correction, the
// vignette, and the sharpen blur the frame plan runs first over the whole source. A fill reads the slices listed
// before its own: the HSL correction reads the key, the sharpen blur Creative and the HSL correction.
#define TOLVAR_LATER_OPERATIONS(OP)                            \
    OP(key, KeySettings, fillKey, packKey)                     \
    OP(hsl, HslSettings, fillHsl, packHsl)                     \
    OP(vignette, VignetteSettings, fillVignette, packVignette) \
    OP(sharpen, SharpenSettings, fillSharpen, packSharpen)

// Every operation in the list's order: OP(name, Settings, fill, pack, ...).
#define TOLVAR_OPERATIONS(OP) TOLVAR_COLOUR_STEPS(OP) TOLVAR_LATER_OPERATIONS(OP)
