// The C library's pow, sin and cos over vectors, for the steps that call them per pixel. The library's float
// functions compute in double and round once; these do the same through Highway's double-precision maths, so
// a lane matches the scalar call in nearly every case and lies within a unit in the last place otherwise.
// Included once per vector target (Highway's foreach_target), hence the toggled guard.
#if defined(TOLVAR_PROCESSOR_VECTOR_LIBM_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_PROCESSOR_VECTOR_LIBM_INL_H_
#undef TOLVAR_PROCESSOR_VECTOR_LIBM_INL_H_
#else
#define TOLVAR_PROCESSOR_VECTOR_LIBM_INL_H_
#endif

#include "processor/VectorMaths-inl.h"

#include <hwy/contrib/math/math-inl.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// fn(dd, x) over the lanes of v widened to double, each result rounded back to float.
template <class Fn>
HWY_INLINE VF InDouble(VF v, Fn fn) {
    const DF d;
    const hn::ScalableTag<double> dd;
    const hn::Rebind<float, decltype(dd)> dh;
    HWY_ALIGN float lanes[hn::MaxLanes(d)];
    hn::Store(v, d, lanes);
    const size_t n = hn::Lanes(d);
    const size_t step = hn::Lanes(dd);
    for (size_t k = 0; k < n; k += step)
        hn::StoreU(hn::DemoteTo(dh, fn(dd, hn::PromoteTo(dd, hn::LoadU(dh, lanes + k)))), dh, lanes + k);
    return hn::Load(d, lanes);
}

// std::pow(x, y) in the lanes where x > 0; 0 in the others.
HWY_INLINE VF PowPositive(VF x, float y) {
    return InDouble(x, [y](auto dd, auto wide) {
        const auto power = hn::Exp(dd, hn::Mul(hn::Set(dd, static_cast<double>(y)), hn::Log(dd, wide)));
        return hn::IfThenElseZero(hn::Gt(wide, hn::Zero(dd)), power);
    });
}

// std::cos and std::sin of a float angle in radians.
HWY_INLINE VF Cosine(VF a) {
    return InDouble(a, [](auto dd, auto wide) { return hn::Cos(dd, wide); });
}
HWY_INLINE VF Sine(VF a) {
    return InDouble(a, [](auto dd, auto wide) { return hn::Sin(dd, wide); });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
