// The Look's vector step: lookRun over a run held as planes, lane for lane the scalar step's bits.
#if defined(TOLVAR_OPS_LOOK_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_LOOK_VECTOR_INL_H_
#undef TOLVAR_OPS_LOOK_VECTOR_INL_H_
#else
#define TOLVAR_OPS_LOOK_VECTOR_INL_H_
#endif

#include "processor/VectorMaths-inl.h"
#include "processor/ops/Look.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

HWY_INLINE void LookRun(const LookSettings& s, ColourPlanes& c, int count) {
    const VF mix = hn::Set(DF(), s.lookMix);
    ForEachVector(count, [&](int first) {
        const VF r = LoadChannel(c, 0, first), g = LoadChannel(c, 1, first), b = LoadChannel(c, 2, first);
        VF lr = r, lg = g, lb = b;
        LutApply(*s.lookLut, lr, lg, lb);
        StoreChannel(Lerp(r, lr, mix), c, 0, first);
        StoreChannel(Lerp(g, lg, mix), c, 1, first);
        StoreChannel(Lerp(b, lb, mix), c, 2, first);
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
