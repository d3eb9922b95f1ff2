// The Input LUT's vector step: inputLutRun over a run held as planes, lane for lane the scalar step's bits.
#if defined(TOLVAR_OPS_INPUT_LUT_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_INPUT_LUT_VECTOR_INL_H_
#undef TOLVAR_OPS_INPUT_LUT_VECTOR_INL_H_
#else
#define TOLVAR_OPS_INPUT_LUT_VECTOR_INL_H_
#endif

#include "processor/VectorMaths-inl.h"
#include "processor/ops/InputLut.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

HWY_INLINE void InputLutRun(const InputLutSettings& s, ColourPlanes& c, int count) {
    ForEachVector(count, [&](int first) {
        VF r = LoadChannel(c, 0, first), g = LoadChannel(c, 1, first), b = LoadChannel(c, 2, first);
        LutApply(*s.inputLut, r, g, b);
        StoreChannel(r, c, 0, first);
        StoreChannel(g, c, 1, first);
        StoreChannel(b, c, 2, first);
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
