/*
 * Turns a frame's settings into a plan whose null pointers mark steps not at work, then walks that
 * plan over runs of pixels. planFrame picks the path; runColourSteps changes the colours in place,
 * keyWeight weighs the result, and runFinishSteps blends the correction by those weights. The step
 * pointers lead into the settings passed in, which must outlive the plan.
 */
#include "processor/FramePlan.h"

namespace tolvar {

const char* renderPathName(RenderPath path) {
    switch (path) {
        case RenderPath::Copy: return "copy";
        case RenderPath::CurvesOnly: return "curves only";
        case RenderPath::FullPipeline: return "full pipeline";
    }
    return "copy";
}

FramePlan planFrame(const ProcessorSettings& s, bool effectOn) {
    FramePlan plan;
    ColourSteps& colour = plan.colour;
    // A mix of zero, below zero or NaN leaves the step null.
    if (s.log.logMix > 0) colour.log = &s.log;
    if (s.inputLut.inputLut) colour.inputLut = &s.inputLut;
    if (s.basic.basic) colour.basic = &s.basic;
    if (s.midtones.midOn) colour.midtones = &s.midtones;
    if (s.look.lookLut) colour.look = &s.look;
    if (s.creative.creative) colour.creative = &s.creative;
    if (s.rgbCurves.rgbCurves) colour.rgbCurves = &s.rgbCurves;
    if (s.hueCurves.hueCurves) colour.hueCurves = &s.hueCurves;
    if (s.wheels.wheels) colour.wheels = &s.wheels;
    if (s.sharpen.detail) plan.sharpen = &s.sharpen;
    // Key and correction are set together, so maskPass or maskView implies both pointers are
    // non-null; the frame driver and runFinishSteps dereference them unchecked.
    if (s.hsl.hsl) {
        plan.key = &s.key;
        plan.hsl = &s.hsl;
        plan.maskPass = keyNeedsRefining(s.key);
        if (plan.maskPass) plan.refinement = maskRefinement(s.key);
        plan.maskView = s.key.showMask;
    }
    if (s.vignette.vignette) plan.vignette = &s.vignette;

    // Sharpen is not listed because its detail goes only to the creative and HSL steps, and either
    // one already selects the full pipeline; sharpen alone gives a copy.
    const bool beyondCurves = colour.log || colour.inputLut || colour.basic || colour.midtones || colour.look ||
                              colour.creative || colour.hueCurves || colour.wheels || plan.hsl || plan.vignette;
    // With the effect off the path stays Copy, even though the step pointers are filled.
    if (effectOn)
        plan.path = beyondCurves      ? RenderPath::FullPipeline
                    : colour.rgbCurves ? RenderPath::CurvesOnly
                                       : RenderPath::Copy;
    return plan;
}

void runColourSteps(const ColourSteps& steps, Rgb* c, const Rgb* detail, int count) {
    if (steps.log) logViewRun(*steps.log, c, count);
    if (steps.inputLut) inputLutRun(*steps.inputLut, c, count);
    if (steps.basic) basicRun(*steps.basic, c, count);
    if (steps.midtones) midtonesRun(*steps.midtones, c, count);
    if (steps.look) lookRun(*steps.look, c, count);
    if (steps.creative) creativeRun(*steps.creative, c, detail, count);
    if (steps.rgbCurves) rgbCurvesRun(*steps.rgbCurves, c, count);
    if (steps.hueCurves) hueCurvesRun(*steps.hueCurves, c, count);
    if (steps.wheels) wheelsRun(*steps.wheels, c, count);
}

float keyWeight(const FramePlan& plan, const Rgb& colour) { return plan.key ? keyOf(*plan.key, colour) : 1.0f; }

void runFinishSteps(const FramePlan& plan, Rgb* c, const float* m, const float* vs, const Rgb* detail, int count) {
    // Without the correction the weights in m are not read.
    if (plan.hsl) {
        hslCorrectionRun(*plan.hsl, c, m, detail, count);
        if (plan.maskView) {
            for (int i = 0; i < count; ++i) c[i] = maskView(*plan.key, c[i], m[i]);
            return;
        }
    }
    if (plan.vignette) vignetteRun(*plan.vignette, c, vs, count);
}

}  // namespace tolvar
