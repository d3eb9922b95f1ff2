// The vector steps of the operations that send each channel through a table of its own: the log view,
// Midtones, the RGB curves and the colour wheels; lane for lane the scalar steps' bits.
#if defined(TOLVAR_OPS_TONE_CURVES_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_TONE_CURVES_VECTOR_INL_H_
#undef TOLVAR_OPS_TONE_CURVES_VECTOR_INL_H_
#else
#define TOLVAR_OPS_TONE_CURVES_VECTOR_INL_H_
#endif

#include "processor/StageConstants.h"
#include "processor/VectorMaths-inl.h"
#include "processor/ops/ColourWheels.h"
#include "processor/ops/LogView.h"
#include "processor/ops/Midtones.h"
#include "processor/ops/RgbCurves.h"

// Runs the table steps over colour planes, one vector of pixels at a time, storing results back
// into the planes they were read from. Each function takes settings whose tables are already
// built. Midtones and the RGB curves treat channels independently, while the log view couples them
// through luma and the wheels need a second route for values outside their table. The Highway
// macros around the namespace let the same code compile for several instruction sets.
HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

HWY_INLINE void LogViewRun(const LogSettings& s, ColourPlanes& c, int count) {
    const DF d;
    const VF saturation = hn::Set(d, LOG_SAT), mix = hn::Set(d, s.logMix);
    ForEachVector(count, [&](int first) {
        VF v[3], q[3];
        for (int ch = 0; ch < 3; ++ch) {
            // All three channels are loaded before any store: luma needs every table reading, and
            // the final mix needs the unclamped originals.
            v[ch] = LoadChannel(c, ch, first);
            q[ch] = Through(s.logTable.data(), Clamp01NaNToZero(v[ch]));
        }
        const VF Y = Luma(q[0], q[1], q[2]);
        for (int ch = 0; ch < 3; ++ch)
            StoreChannel(Lerp(v[ch], hn::Add(Y, hn::Mul(hn::Sub(q[ch], Y), saturation)), mix), c, ch, first);
    });
}

HWY_INLINE void MidtonesRun(const MidtonesSettings& s, ColourPlanes& c, int count) {
    ForEachVector(count, [&](int first) {
        for (int ch = 0; ch < 3; ++ch) StoreChannel(Through(s.midTable.data(), LoadChannel(c, ch, first)), c, ch, first);
    });
}

HWY_INLINE void RgbCurvesRun(const RgbCurvesSettings& s, ColourPlanes& c, int count) {
    ForEachVector(count, [&](int first) {
        for (int ch = 0; ch < 3; ++ch)
            StoreChannel(Through(s.curveTable[ch].data(), LoadChannel(c, ch, first)), c, ch, first);
    });
}

// wheelCh: the channel's table over its range, the wheel itself outside it.
HWY_INLINE void WheelsRun(const WheelsSettings& s, ColourPlanes& c, int count) {
    const DF d;
    const VF start = hn::Set(d, kWheelTableStart), scale = hn::Set(d, wheelTableScale());
    const VF end = hn::Set(d, static_cast<float>(kWheelTableN));
    ForEachVector(count, [&](int first) {
        for (int ch = 0; ch < 3; ++ch) {
            const VF x = LoadChannel(c, ch, first);
            const VF a = hn::Mul(hn::Sub(x, start), scale);
            // NaN fails both comparisons and counts as outside. Leaving out the end itself keeps
            // the upper neighbour within the table.
            const MF inside = hn::And(hn::Ge(a, hn::Zero(d)), hn::Lt(a, end));
            // Outside lanes are set to index 0, so the gather never reads beyond the table.
            const VI i = Truncate(hn::IfThenElseZero(inside, a));
            const float* table = s.wheelTable[ch].data();
            VF below, above;
            GatherNeighbours(table, i, below, above);
            // A position of 10.25 takes entry 10 plus a quarter of the step to entry 11. Outside
            // lanes get a meaningless value here, which is why the mask goes along to the
            // finishing step.
            const VF read = hn::Add(below, hn::Mul(hn::Sub(above, below), hn::Sub(a, hn::ConvertTo(d, i))));
            StoreChannel(FinishOutside(inside, x, read,
                                       [&](float v) { return wheelSlow(s.lift[ch], s.gammaPow[ch], s.gainW[ch], v); }),
                         c, ch, first);
        }
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
