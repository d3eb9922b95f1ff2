// Compiled once per vector target: Highway's foreach_target includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "processor/VectorSteps.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include "processor/VectorMaths-inl.h"
#include "processor/VectorSteps.h"
#include "processor/ops/BasicVector-inl.h"
#include "processor/ops/CreativeVector-inl.h"
#include "processor/ops/HueCurvesVector-inl.h"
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

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tolvar {

HWY_EXPORT(RunColourSteps);
HWY_EXPORT(TargetName);

void runColourStepsVector(const ColourSteps& steps, ColourPlanes& colours, const ColourPlanes& details, int count,
                          const KnownInput* known) {
    HWY_DYNAMIC_DISPATCH(RunColourSteps)(steps, colours, details, count, known);
}

const char* vectorTargetName() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace tolvar
#endif
