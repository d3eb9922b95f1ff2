// The RGB curves' vector step: rgbCurvesRun over a run held as planes, lane for lane the scalar step's bits.
#if defined(TOLVAR_OPS_RGB_CURVES_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_RGB_CURVES_VECTOR_INL_H_
#undef TOLVAR_OPS_RGB_CURVES_VECTOR_INL_H_
#else
#define TOLVAR_OPS_RGB_CURVES_VECTOR_INL_H_
#endif

#include "processor/VectorMaths-inl.h"
#include "processor/ops/RgbCurves.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

HWY_INLINE void RgbCurvesRun(const RgbCurvesSettings& s, ColourPlanes& c, int count) {
    ForEachVector(count, [&](int first) {
        for (int ch = 0; ch < 3; ++ch)
            StoreChannel(Through(s.curveTable[ch].data(), LoadChannel(c, ch, first)), c, ch, first);
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
