// Compiled once per vector target: Highway's foreach_target includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "processor/VectorSteps.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include "processor/VectorMaths-inl.h"
#include "processor/VectorSteps.h"
#include "processor/ops/BasicVector-inl.h"
#include "processor/ops/ColourWheelsVector-inl.h"
#include "processor/ops/CreativeVector-inl.h"
#include "processor/ops/HslCorrectionVector-inl.h"
#include "processor/ops/HueCurvesVector-inl.h"
#include "processor/ops/InputLutVector-inl.h"
#include "processor/ops/KeyVector-inl.h"
#include "processor/ops/LogViewVector-inl.h"
#include "processor/ops/LookVector-inl.h"
#include "processor/ops/MidtonesVector-inl.h"
#include "processor/ops/RgbCurvesVector-inl.h"
#include "processor/ops/VignetteVector-inl.h"

#include <hwy/highway.h>

#include <type_traits>

// Applies the colour steps, key weights and finishing steps to runs of pixels held as planes. What
// lies between here and HWY_AFTER_NAMESPACE is compiled into a separate namespace for each vector
// target, while the HWY_ONCE part is compiled a single time and forwards the public calls to the
// target chosen at run time. Key weights and vignette distances are worked out by their own calls
// and handed to the finishing steps as m and vs.
HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// A step's vector run, handed what it reads beside the colours: the sharpen detail, or what is known of the
// incoming colours, which describes them only until a step has changed them.
template <auto run, class Settings>
HWY_INLINE void RunStep(const Settings& s, ColourPlanes& c, const ColourPlanes& detail, int count,
                        const KnownInput*& known) {
    using Run = decltype(run);
    // The signature of run picks the call at compile time, so a step takes only the inputs it
    // needs and the branches that would not compile are discarded.
    if constexpr (std::is_invocable_v<Run, const Settings&, ColourPlanes&, const ColourPlanes&, int>)
        run(s, c, detail, count);
    else if constexpr (std::is_invocable_v<Run, const Settings&, ColourPlanes&, int, const KnownInput*>)
        run(s, c, count, known);
    else
        run(s, c, count);
    // known refers to the caller's pointer, so clearing it here hides it from every later step,
    // even when this step did not read it.
    known = nullptr;
}

void RunColourSteps(const ColourSteps& steps, ColourPlanes& c, const ColourPlanes& detail, int count,
                    const KnownInput* known) {
// A step that is not set is skipped without touching known, so the first step that does run still
// receives it. Steps run in the order of the list.
#define TOLVAR_RUN_STEP(name, Settings, fill, pack, scalarRun, VectorRun) \
    if (steps.name) RunStep<VectorRun>(*steps.name, c, detail, count, known);
    TOLVAR_COLOUR_STEPS(TOLVAR_RUN_STEP)
#undef TOLVAR_RUN_STEP
}

void KeyWeights(const FramePlan& plan, const ColourPlanes& c, int count, float* m) {
    const DF d;
    ForEachVector(count, [&](int first) {
        const VF weight = plan.key ? KeyOf(*plan.key, LoadChannel(c, 0, first), LoadChannel(c, 1, first),
                                           LoadChannel(c, 2, first))
                                   : hn::Set(d, 1.0f);
        // Unaligned store, so m needs no vector alignment, unlike the planes. With 8 lanes and a
        // count of 10, this writes m[0] to m[15].
        hn::StoreU(weight, d, m + first);
    });
}

void RunFinishSteps(const FramePlan& plan, ColourPlanes& c, const float* m, const float* vs, const ColourPlanes& detail,
                    int count) {
    if (plan.hsl) {
        HslCorrectionRun(*plan.hsl, c, m, detail, count);
        // The mask is drawn only after the HSL correction has run, and plan.key must be set here
        // because it is dereferenced.
        if (plan.maskView) {
            const DF d;
            ForEachVector(count, [&](int first) {
                VF r = LoadChannel(c, 0, first), g = LoadChannel(c, 1, first), b = LoadChannel(c, 2, first);
                ShownMask(*plan.key, r, g, b, hn::LoadU(d, m + first));
                StoreChannel(r, c, 0, first);
                StoreChannel(g, c, 1, first);
                StoreChannel(b, c, 2, first);
            });
            // Leaves before the vignette, so the mask view is not altered by it.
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

// Each export builds a table of one function per compiled target, so the name must exist with the
// same signature in all of them.
HWY_EXPORT(RunColourSteps);
HWY_EXPORT(KeyWeights);
HWY_EXPORT(VignetteDistances);
HWY_EXPORT(RunFinishSteps);
HWY_EXPORT(LightsRun);
HWY_EXPORT(TargetName);

void runColourStepsVector(const ColourSteps& steps, ColourPlanes& colours, const ColourPlanes& details, int count,
                          const KnownInput* known) {
    // The target is looked up once per run, not per pixel, which keeps the indirect call cheap.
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

// Goes through the same dispatch as the steps, so the name reported is that of the target they run
// on.
const char* vectorTargetName() { return HWY_DYNAMIC_DISPATCH(TargetName)(); }

}  // namespace tolvar
#endif
