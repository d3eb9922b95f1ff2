// Compiled once per vector target: Highway's foreach_target includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "processor/VectorSteps.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include "processor/VectorMaths-inl.h"
#include "processor/VectorSteps.h"
#include "processor/ops/BasicVector-inl.h"
#include "processor/ops/CreativeVector-inl.h"
#include "processor/ops/HueCurvesVector-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// A step without a vector form runs its scalar form over the run.
template <class Step>
void scalarStep(ColourPlanes& c, int count, Step step) {
    Rgb colours[kPixelRun];
    fromPlanes(c, count, colours);
    step(colours);
    toPlanes(colours, count, c);
}

void RunColourSteps(const ColourSteps& steps, ColourPlanes& c, const ColourPlanes& detail, int count) {
    if (steps.log) scalarStep(c, count, [&](Rgb* colours) { logViewRun(*steps.log, colours, count); });
    if (steps.inputLut) scalarStep(c, count, [&](Rgb* colours) { inputLutRun(*steps.inputLut, colours, count); });
    if (steps.basic) BasicRun(*steps.basic, c, count);
    if (steps.midtones) scalarStep(c, count, [&](Rgb* colours) { midtonesRun(*steps.midtones, colours, count); });
    if (steps.look) scalarStep(c, count, [&](Rgb* colours) { lookRun(*steps.look, colours, count); });
    if (steps.creative) CreativeRun(*steps.creative, c, detail, count);
    if (steps.rgbCurves) scalarStep(c, count, [&](Rgb* colours) { rgbCurvesRun(*steps.rgbCurves, colours, count); });
    if (steps.hueCurves) HueCurvesRun(*steps.hueCurves, c, count);
    if (steps.wheels) scalarStep(c, count, [&](Rgb* colours) { wheelsRun(*steps.wheels, colours, count); });
}

const char* TargetName() { return hwy::TargetName(HWY_TARGET); }

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tolvar {

HWY_EXPORT(RunColourSteps);
HWY_EXPORT(TargetName);

void runColourStepsVector(const ColourSteps& steps, ColourPlanes& colours, const ColourPlanes& details, int count) {
    HWY_DYNAMIC_DISPATCH(RunColourSteps)(steps, colours, details, count);
}

const char* vectorTargetName() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace tolvar
#endif
