// Compiled once per vector target: Highway's foreach_target includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "processor/VectorSteps.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include "processor/VectorMaths-inl.h"
#include "processor/VectorSteps.h"
#include "processor/ops/BasicVector-inl.h"
#include "processor/ops/CreativeVector-inl.h"
#include "processor/ops/HslCorrectionVector-inl.h"
#include "processor/ops/HueCurvesVector-inl.h"
#include "processor/ops/KeyVector-inl.h"
#include "processor/ops/VignetteVector-inl.h"
#include "processor/ops/LutsVector-inl.h"
#include "processor/ops/ToneCurvesVector-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

void RunColourSteps(const ColourSteps& steps, ColourPlanes& c, const ColourPlanes& detail, int count,
                    const KnownInput* known) {
    // What is known describes the incoming colours: it serves Basic only when Basic comes first.
    if (steps.log || steps.inputLut) known = nullptr;
    if (steps.log) LogViewRun(*steps.log, c, count);
    if (steps.inputLut) InputLutRun(*steps.inputLut, c, count);
    if (steps.basic) BasicRun(*steps.basic, c, count, known);
    if (steps.midtones) MidtonesRun(*steps.midtones, c, count);
    if (steps.look) LookRun(*steps.look, c, count);
    if (steps.creative) CreativeRun(*steps.creative, c, detail, count);
    if (steps.rgbCurves) RgbCurvesRun(*steps.rgbCurves, c, count);
    if (steps.hueCurves) HueCurvesRun(*steps.hueCurves, c, count);
    if (steps.wheels) WheelsRun(*steps.wheels, c, count);
}

void KeyWeights(const FramePlan& plan, const ColourPlanes& c, int count, float* m) {
    const DF d;
    ForEachVector(count, [&](int first) {
        const VF weight = plan.key ? KeyOf(*plan.key, LoadChannel(c, 0, first), LoadChannel(c, 1, first),
                                           LoadChannel(c, 2, first))
                                   : hn::Set(d, 1.0f);
        hn::StoreU(weight, d, m + first);
    });
}

void RunFinishSteps(const FramePlan& plan, ColourPlanes& c, const float* m, const float* vs, const ColourPlanes& detail,
                    int count) {
    if (plan.hsl) {
        HslCorrectionRun(*plan.hsl, c, m, detail, count);
        if (plan.maskView) {
            const DF d;
            ForEachVector(count, [&](int first) {
                VF r = LoadChannel(c, 0, first), g = LoadChannel(c, 1, first), b = LoadChannel(c, 2, first);
                MaskView(*plan.key, r, g, b, hn::LoadU(d, m + first));
                StoreChannel(r, c, 0, first);
                StoreChannel(g, c, 1, first);
                StoreChannel(b, c, 2, first);
            });
            return;
        }
    }
    if (plan.vignette) VignetteRun(*plan.vignette, c, vs, count);
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tolvar {

HWY_EXPORT(RunColourSteps);
HWY_EXPORT(KeyWeights);
HWY_EXPORT(VignetteDistances);
HWY_EXPORT(RunFinishSteps);
HWY_EXPORT(LightsRun);
HWY_EXPORT(TargetName);

void runColourStepsVector(const ColourSteps& steps, ColourPlanes& colours, const ColourPlanes& details, int count,
                          const KnownInput* known) {
    HWY_DYNAMIC_DISPATCH(RunColourSteps)(steps, colours, details, count, known);
}

void keyWeightsVector(const FramePlan& plan, const ColourPlanes& colours, int count, float* m) {
    HWY_DYNAMIC_DISPATCH(KeyWeights)(plan, colours, count, m);
}

void vignetteDistancesVector(const VignetteSettings& s, const float* columns, float row, int count, float* vs) {
    HWY_DYNAMIC_DISPATCH(VignetteDistances)(s, columns, row, count, vs);
}

void runFinishStepsVector(const FramePlan& plan, ColourPlanes& colours, const float* m, const float* vs,
                          const ColourPlanes& details, int count) {
    HWY_DYNAMIC_DISPATCH(RunFinishSteps)(plan, colours, m, vs, details, count);
}

void lightsVector(const ColourPlanes& colours, int count, ColourPlanes& light) {
    HWY_DYNAMIC_DISPATCH(LightsRun)(colours, count, light);
}

const char* vectorTargetName() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace tolvar
#endif
