// Compiled once per vector target: Highway's foreach_target includes this file again for each.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "processor/CurveBytes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include "processor/CurveBytes.h"

#include <hwy/highway.h>

#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace tolvar::HWY_NAMESPACE {

// A pixel at a time, read, looked up and written as one word.
HWY_INLINE void WordsRow(const CurveBytes& c, const uint8_t* src, uint8_t* dst, int first, int width) {
    const uint32_t alphaBits = uint32_t{0xFF} << (8 * c.alphaPlace);
    for (int x = first; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, src + 4 * x, 4);
        const uint32_t graded = c.placed[0][(pixel >> (8 * c.place[0])) & 0xFF] |
                                c.placed[1][(pixel >> (8 * c.place[1])) & 0xFF] |
                                c.placed[2][(pixel >> (8 * c.place[2])) & 0xFF] | (pixel & alphaBits);
        std::memcpy(dst + 4 * x, &graded, 4);
    }
}

void CurveBytesRow(const CurveBytes& c, const uint8_t* src, uint8_t* dst, int width) {
    int x = 0;
#if HWY_TARGET == HWY_AVX3_DL
    // A channel's 256 bytes in four registers: two permutes across pairs of them by the low seven bits, and
    // the top bit chooses between the two.
    __m512i quarter[3][4];
    for (int ch = 0; ch < 3; ++ch)
        for (int q = 0; q < 4; ++q) quarter[ch][q] = _mm512_loadu_si512(c.table[ch].data() + 64 * q);
    constexpr uint64_t kEveryFourth = 0x1111111111111111ull;
    const __mmask64 lanes[3] = {kEveryFourth << c.place[0], kEveryFourth << c.place[1], kEveryFourth << c.place[2]};
    for (; x + 16 <= width; x += 16) {
        const __m512i v = _mm512_loadu_si512(src + 4 * x);
        const __mmask64 high = _mm512_movepi8_mask(v);
        __m512i out = v;
        for (int ch = 0; ch < 3; ++ch) {
            const __m512i low = _mm512_permutex2var_epi8(quarter[ch][0], v, quarter[ch][1]);
            const __m512i upper = _mm512_permutex2var_epi8(quarter[ch][2], v, quarter[ch][3]);
            out = _mm512_mask_blend_epi8(lanes[ch], out, _mm512_mask_blend_epi8(high, low, upper));
        }
        _mm512_storeu_si512(dst + 4 * x, out);
    }
#endif
    WordsRow(c, src, dst, x, width);
}

}  // namespace tolvar::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace tolvar {

HWY_EXPORT(CurveBytesRow);

CurveBytes curveBytesFor(const std::array<std::array<uint8_t, 256>, 3>& tables, int red, int green, int blue,
                         int alpha) {
    CurveBytes c;
    c.place = {red, green, blue};
    c.alphaPlace = alpha;
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v) {
            c.table[ch][v] = tables[ch][v];
            c.placed[ch][v] = uint32_t{tables[ch][v]} << (8 * c.place[ch]);
        }
    return c;
}

void curveBytesRow(const CurveBytes& curves, const uint8_t* src, uint8_t* dst, int width) {
    HWY_DYNAMIC_DISPATCH(CurveBytesRow)(curves, src, dst, width);
}

}  // namespace tolvar
#endif
