// A frame's plan: from its settings, the operations at work in pipeline order and the whole-frame passes
// around them. The CPU driver, the card dispatcher, the snapshots and the frei0r filter walk it. The order of
// the colour steps is written once, in TOLVAR_COLOUR_STEPS (Operations.h): the plan, the scalar and the vector
// walkers are made from it, and a test holds the card's stageA to it. The steps after the key (the HSL
// correction, the mask view, the vignette) are written in runFinishSteps, its vector form and the card's
// stageB, which the same test holds to runFinishSteps' order.
#pragma once

#include "processor/Settings.h"

namespace tolvar {

// The colour steps of a frame; a step not at work is null. A partial pipeline names only the steps it runs,
// and may hand a step settings of its own.
struct ColourSteps {
#define TOLVAR_STEP_POINTER(name, Settings, ...) const Settings* name = nullptr;
    TOLVAR_COLOUR_STEPS(TOLVAR_STEP_POINTER)
#undef TOLVAR_STEP_POINTER
};

enum class RenderPath { Copy, CurvesOnly, FullPipeline };
const char* renderPathName(RenderPath path);  // "copy", "curves only", "full pipeline"

struct FramePlan {
    // A copy while "Effect On" is off or nothing is at work, the curves-only path when only the RGB curves
    // are, else the full pipeline.
    RenderPath path = RenderPath::Copy;
    ColourSteps colour;
    const SharpenSettings* sharpen = nullptr;  // the sharpen blur runs first, over the whole source
    const KeySettings* key = nullptr;          // the key weighs each pixel (else the weight is 1)
    const HslSettings* hsl = nullptr;          // with the key: its correction, blended by the weight
    bool maskPass = false;                     // the key is refined over the whole frame before it is used
    MaskRefinement refinement;                 // how, with the mask pass
    bool maskView = false;                     // the weight is shown instead of the picture (no vignette)
    const VignetteSettings* vignette = nullptr;
};

// The plan of a frame under these settings; the plan points into them.
FramePlan planFrame(const ProcessorSettings& settings, bool effectOn);

// Runs a run of up to kPixelRun colours through the colour steps, in place. detail: the sharpen detail of each
// pixel. The scalar reference of runColourStepsVector.
void runColourSteps(const ColourSteps& steps, Rgb* colours, const Rgb* details, int count);

// The key weight of a colour that went through the colour steps (1 without the key).
float keyWeight(const FramePlan& plan, const Rgb& colour);

// The steps after the key over a run: the HSL correction blended by the weights m, the mask view, and the
// vignette at distances vs; in place.
void runFinishSteps(const FramePlan& plan, Rgb* colours, const float* m, const float* vs, const Rgb* details,
                    int count);

}  // namespace tolvar
