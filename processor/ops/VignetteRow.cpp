// Compiled once per vector target: Highway's foreach_target includes this file again for each.
#undef HWY_TARGET_INCLUDE
// foreach_target.h includes whatever path this names, so it has to change along with the file's
// place in the tree.
#define HWY_TARGET_INCLUDE "processor/ops/VignetteRow.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include "processor/VectorMaths-inl.h"
#include "processor/ops/VignetteRow.h"
#include "processor/ops/VignetteVector-inl.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cstring>
#include <limits>

// From here to HWY_AFTER_NAMESPACE the code is compiled with each target's own instruction set;
// the block under HWY_ONCE is compiled a single time and holds the table, the scalar read and the
// dispatch.
HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

using DU = hn::RebindToUnsigned<DF>;
using VU = hn::Vec<DU>;

// lightByte of each lane.
HWY_INLINE VU LightBytesOf(const LightBytes& buckets, VF l) {
    const DF d;
    const DI di;
    const DU du;
    // -0 compares equal to 0 and so counts as inside; NaN fails both comparisons and does not.
    const MF inside = hn::And(hn::Ge(l, hn::Zero(d)), hn::Le(l, hn::Set(d, 1.0f)));
    // -0 has the sign bit, so its bucket comes out below the first, as the lights below 2^-22 do.
    const VI bucket = hn::Max(hn::Sub(hn::ShiftRight<kLightByteShift>(hn::BitCast(di, l)),
                                      hn::Set(di, static_cast<int32_t>(kFirstLightBucket))),
                              hn::Zero(di));
    // A bucket is two 4-byte values, so its index doubles to count floats. Clamping at both ends
    // keeps the gather within the table even for lanes outside 0..1, whose results are replaced
    // below.
    const VI pair = hn::ShiftLeft<1>(hn::Min(bucket, hn::Set(di, kLightByteBuckets - 1)));
    VF next, byte;
    // The byte is an integer fetched as float bits; it is only cast back, never used as a float.
    GatherNeighbours(reinterpret_cast<const float*>(buckets.data()), pair, next, byte);
    const VU step = hn::IfThenElseZero(hn::RebindMask(du, hn::Ge(l, next)), hn::Set(du, 1u));
    const VU bytes = hn::Add(hn::BitCast(du, byte), step);
    // The pull can push light past 1, so lanes outside the table's range do occur; only a vector
    // holding one pays for the scalar loop.
    if (HWY_LIKELY(hn::AllTrue(d, inside))) return bytes;
    HWY_ALIGN float values[hn::MaxLanes(d)];
    HWY_ALIGN uint32_t results[hn::MaxLanes(d)];
    hn::Store(l, d, values);
    hn::Store(bytes, du, results);
    for (size_t k = 0; k < hn::Lanes(d); ++k)
        if (!(values[k] >= 0 && values[k] <= 1)) results[k] = videoByte(lightToVideo(values[k]));
    return hn::Load(du, results);
}

// Distances for the whole run come first; then each vector gets its weight, takes pulled or kept
// bytes lane by lane, and is packed in the order of dst with the alpha of src.
void VignetteBytes(const VignetteSettings& s, const ColourPlanes& light, const uint32_t* kept, const float* columns,
                   float row, int count, const uint8_t* src, uint8_t* dst, ChannelOrder order) {
    const DF d;
    const DU du;
    const LightBytes& buckets = lightBytes();
    alignas(64) float vs[kPixelRun];
    VignetteDistances(s, columns, row, count, vs);
    const VU byteMask = hn::Set(du, 0xFFu);
    const VU alphaMask = hn::Set(du, 0xFFu << (8 * order.alpha));
    const int lanes = static_cast<int>(hn::Lanes(d));
    ForEachVector(count, [&](int first) {
        const VF weight = VignetteWeight(s, hn::Load(d, vs + first));
        // Lanes at weight 0 must keep their kept bytes, so this mask both skips the light work and
        // guards the blend.
        const MF on = hn::Gt(weight, hn::Zero(d));
        const VU keptColour = hn::LoadU(du, kept + first);
        // A kept colour of 0x102030 splits into 0x10, 0x20 and 0x30.
        VU channel[3] = {hn::And(hn::ShiftRight<16>(keptColour), byteMask),
                         hn::And(hn::ShiftRight<8>(keptColour), byteMask), hn::And(keptColour, byteMask)};
        if (!hn::AllFalse(d, on)) {
            VF l[3], pull[3];
            for (int ch = 0; ch < 3; ++ch) l[ch] = LoadChannel(light, ch, first);
            VignettePull(s, l, pull);
            for (int ch = 0; ch < 3; ++ch) {
                const VU pulled = LightBytesOf(buckets, hn::Add(l[ch], hn::Mul(pull[ch], weight)));
                channel[ch] = hn::IfThenElse(hn::RebindMask(du, on), pulled, channel[ch]);
            }
        }
        // A row's last pixels go through a vector of their own: no lane reads or writes past the row.
        const bool whole = first + lanes <= count;
        // With 8 lanes and a count of 13, the second vector starts at 8 and copies 5 pixels, 20
        // bytes.
        const size_t tail = whole ? 0 : static_cast<size_t>(count - first) * sizeof(uint32_t);
        HWY_ALIGN uint32_t part[hn::MaxLanes(du)] = {};
        if (!whole) std::memcpy(part, src + 4 * first, tail);
        const VU source = whole ? hn::LoadU(du, reinterpret_cast<const uint32_t*>(src) + first) : hn::Load(du, part);
        const VU red = hn::ShiftLeftSame(channel[0], 8 * order.red);
        const VU green = hn::ShiftLeftSame(channel[1], 8 * order.green);
        const VU blue = hn::ShiftLeftSame(channel[2], 8 * order.blue);
        const VU pixel = hn::Or(hn::Or(red, green), hn::Or(blue, hn::And(source, alphaMask)));
        if (whole) {
            hn::StoreU(pixel, du, reinterpret_cast<uint32_t*>(dst) + first);
        } else {
            hn::Store(pixel, du, part);
            std::memcpy(dst + 4 * first, part, tail);
        }
    });
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tolvar {

namespace {

// For non-negative floats a larger bit pattern is a larger value, which lets the table be searched
// over integers.
uint8_t byteOfBits(uint32_t bits) { return videoByte(lightToVideo(std::bit_cast<float>(bits))); }

}  // namespace

const LightBytes& lightBytes() {
    static const LightBytes buckets = [] {
        LightBytes made{};
        for (int k = 0; k < kLightByteBuckets; ++k) {
            // The first bucket also holds every light below it, down to 0.
            const uint32_t least = k == 0 ? 0 : (kFirstLightBucket + static_cast<uint32_t>(k)) << kLightByteShift;
            const uint32_t next = (kFirstLightBucket + static_cast<uint32_t>(k) + 1) << kLightByteShift;
            // The last bucket stops at 1 itself, since the patterns after it are lights above 1.
            const uint32_t most = k == kLightByteBuckets - 1 ? least : next - 1;
            const uint8_t byte = byteOfBits(least);
            // Infinity marks a bucket without a step: no light in 0..1 reaches it, so nothing is
            // added.
            made[static_cast<size_t>(k)] = {std::numeric_limits<float>::infinity(), byte};
            if (byteOfBits(most) == byte) continue;
            // The byte only grows with the light: the least light of the bucket past its first byte.
            uint32_t below = least, above = most;
            // below always gives the first byte and above a later one; when they are adjacent,
            // above is the step.
            while (above - below > 1) {
                const uint32_t middle = below + (above - below) / 2;
                (byteOfBits(middle) == byte ? below : above) = middle;
            }
            made[static_cast<size_t>(k)].next = std::bit_cast<float>(above);
        }
        return made;
    }();
    return buckets;
}

// Must agree with LightBytesOf bit for bit. For 0.5 the shifted bits are 16128, less 13440 gives
// bucket 2688.
uint8_t lightByte(float l) {
    // Written as a negation so that NaN takes this path too.
    if (!(l >= 0 && l <= 1)) return videoByte(lightToVideo(l));
    const int32_t bits = std::bit_cast<int32_t>(l);  // -0 has the sign bit and falls below the first bucket
    const int32_t bucket =
        std::clamp((bits >> kLightByteShift) - static_cast<int32_t>(kFirstLightBucket), 0, kLightByteBuckets - 1);
    const LightByteBucket& b = lightBytes()[static_cast<size_t>(bucket)];
    return static_cast<uint8_t>(b.byte + (l >= b.next ? 1 : 0));
}

HWY_EXPORT(VignetteBytes);

void vignetteBytesVector(const VignetteSettings& s, const ColourPlanes& light, const uint32_t* kept,
                         const float* columns, float row, int count, const uint8_t* src, uint8_t* dst,
                         ChannelOrder order) {
    // Calls the version compiled for the best target the running processor supports.
    HWY_DYNAMIC_DISPATCH(VignetteBytes)(s, light, kept, columns, row, count, src, dst, order);
}

}  // namespace tolvar
#endif
