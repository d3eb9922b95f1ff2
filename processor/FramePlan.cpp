/*
 * Turns a frame's settings into a list of operations with something to do, then walks that list
 * over runs of colours. planFrame keeps pointers into the settings, so they must outlive the plan,
 * and a null pointer means the step is skipped. runColourSteps goes first, keyWeight weighs its
 * results, and runFinishSteps takes those weights.
 */
#include "processor/FramePlan.h"

#include <type_traits>

namespace tolvar {

const char* renderPathName(RenderPath path) {
    switch (path) {
        case RenderPath::Copy: return "copy";
        case RenderPath::CurvesOnly: return "curves only";
        case RenderPath::FullPipeline: return "full pipeline";
    }
    return "copy";
}

namespace {

// A step's scalar run, handed the sharpen detail when it reads it.
template <auto run, class Settings>
void runStep(const Settings& s, Rgb* c, const Rgb* detail, int count) {
    // Chosen at compile time from run's own signature, so a step receives the detail just by
    // declaring the parameter.
    if constexpr (std::is_invocable_v<decltype(run), const Settings&, Rgb*, const Rgb*, int>)
        run(s, c, detail, count);
    else
        run(s, c, count);
}

int stepsAtWork(const ColourSteps& steps) {
    int atWork = 0;
#define TOLVAR_COUNT_STEP(name, ...) atWork += steps.name != nullptr;
    TOLVAR_COLOUR_STEPS(TOLVAR_COUNT_STEP)
#undef TOLVAR_COUNT_STEP
    return atWork;
}

}  // namespace

FramePlan planFrame(const ProcessorSettings& s, bool effectOn) {
    FramePlan plan;
    ColourSteps& colour = plan.colour;
#define TOLVAR_PLAN_STEP(name, ...) if (s.name.atWork()) colour.name = &s.name;
    TOLVAR_COLOUR_STEPS(TOLVAR_PLAN_STEP)
#undef TOLVAR_PLAN_STEP
    if (s.sharpen.atWork()) plan.sharpen = &s.sharpen;
    // The key is planned only for the correction's sake: without hsl at work, keyWeight gives 1
    // and no mask is made or shown.
    if (s.hsl.atWork()) {
        plan.key = &s.key;
        plan.hsl = &s.hsl;
        plan.maskPass = keyNeedsRefining(s.key);
        if (plan.maskPass) plan.refinement = maskRefinement(s.key);
        plan.maskView = s.key.showMask;
    }
    if (s.vignette.atWork()) plan.vignette = &s.vignette;

    // A step at work other than the RGB curves.
    const bool beyondCurves = stepsAtWork(colour) > (colour.rgbCurves ? 1 : 0) || plan.hsl || plan.vignette;
    // With the curves alone the count is 1, not above 1, so CurvesOnly; with basic as well, 2 > 1
    // gives FullPipeline. The sharpen pointer has no part in the choice.
    if (effectOn)
        plan.path = beyondCurves      ? RenderPath::FullPipeline
                    : colour.rgbCurves ? RenderPath::CurvesOnly
                                       : RenderPath::Copy;
    return plan;
}

void runColourSteps(const ColourSteps& steps, Rgb* c, const Rgb* detail, int count) {
#define TOLVAR_RUN_STEP(name, Settings, fill, pack, scalarRun, ...) \
    if (steps.name) runStep<scalarRun>(*steps.name, c, detail, count);
    TOLVAR_COLOUR_STEPS(TOLVAR_RUN_STEP)
#undef TOLVAR_RUN_STEP
}

float keyWeight(const FramePlan& plan, const Rgb& colour) { return plan.key ? keyOf(*plan.key, colour) : 1.0f; }

// m is used only with plan.hsl set, vs only when the vignette is reached.
void runFinishSteps(const FramePlan& plan, Rgb* c, const float* m, const float* vs, const Rgb* detail, int count) {
    if (plan.hsl) {
        hslCorrectionRun(*plan.hsl, c, m, detail, count);
        if (plan.maskView) {
            for (int i = 0; i < count; ++i) c[i] = shownMask(*plan.key, c[i], m[i]);
            return;
        }
    }
    if (plan.vignette) vignetteRun(*plan.vignette, c, vs, count);
}

}  // namespace tolvar
