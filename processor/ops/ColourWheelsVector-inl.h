// The colour wheels' vector step: wheelsRun over a run held as planes, lane for lane the scalar step's bits.
#if defined(TOLVAR_OPS_COLOUR_WHEELS_VECTOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TOLVAR_OPS_COLOUR_WHEELS_VECTOR_INL_H_
#undef TOLVAR_OPS_COLOUR_WHEELS_VECTOR_INL_H_
#else
#define TOLVAR_OPS_COLOUR_WHEELS_VECTOR_INL_H_
#endif

#include "processor/StageConstants.h"
#include "processor/VectorMaths-inl.h"
#include "processor/ops/ColourWheels.h"

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// wheelCh: the channel's table over its range, the wheel itself outside it.
HWY_INLINE void WheelsRun(const WheelsSettings& s, ColourPlanes& c, int count) {
    const DF d;
    const VF start = hn::Set(d, kWheelTableStart), scale = hn::Set(d, wheelTableScale());
    const VF end = hn::Set(d, static_cast<float>(kWheelTableN));
    ForEachVector(count, [&](int first) {
        for (int ch = 0; ch < 3; ++ch) {
            const VF x = LoadChannel(c, ch, first);
            const VF a = hn::Mul(hn::Sub(x, start), scale);
            const MF inside = hn::And(hn::Ge(a, hn::Zero(d)), hn::Lt(a, end));
            const VI i = Truncate(hn::IfThenElseZero(inside, a));
            const float* table = s.wheelTable[ch].data();
            VF below, above;
            GatherNeighbours(table, i, below, above);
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
