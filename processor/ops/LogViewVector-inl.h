// The log view's vector step: logViewRun over a run held as planes, lane for lane the scalar step's bits.
#if defined(TOLVAR_OPS_LOG_VIEW_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_LOG_VIEW_VECTOR_INL_H_
#undef TOLVAR_OPS_LOG_VIEW_VECTOR_INL_H_
#else
#define TOLVAR_OPS_LOG_VIEW_VECTOR_INL_H_
#endif

#include "processor/StageConstants.h"
#include "processor/VectorMaths-inl.h"
#include "processor/ops/LogView.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

HWY_INLINE void LogViewRun(const LogSettings& s, ColourPlanes& c, int count) {
    const DF d;
    const VF saturation = hn::Set(d, LOG_SAT), mix = hn::Set(d, s.logMix);
    ForEachVector(count, [&](int first) {
        VF v[3], q[3];
        for (int ch = 0; ch < 3; ++ch) {
            v[ch] = LoadChannel(c, ch, first);
            q[ch] = Through(s.logTable.data(), Clamp01NaNToZero(v[ch]));
        }
        const VF Y = Luma(q[0], q[1], q[2]);
        for (int ch = 0; ch < 3; ++ch)
            StoreChannel(Lerp(v[ch], hn::Add(Y, hn::Mul(hn::Sub(q[ch], Y), saturation)), mix), c, ch, first);
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
