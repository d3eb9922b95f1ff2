// kernels.metal compiled as C++ for the software card: the same text the effect hands to a device, read
// through MetalCompat.h, with one small adapter per kernel that takes the card's bound buffers by index.
#include "gpu/CardKernels.h"

#include "gpu/Blocks.h"
#include "gpu/KernelSource.h"

#include <cstddef>
#include <string>

#include "gpu/MetalCompat.h"

using namespace metal;

#include "gpu/kernels.metal"

#include "gpu/MetalCompatEnd.h"

// The card's blocks are the CPU's, byte for byte.
static_assert(sizeof(::GP) == sizeof(tolvar::GP) && sizeof(::BP) == sizeof(tolvar::BP) &&
              sizeof(::CP) == sizeof(tolvar::CP));
#define TOLVAR_SAME(record, field) \
    static_assert(offsetof(::record, field) == offsetof(tolvar::record, field), #record "." #field)
TOLVAR_SAME(GP, w); TOLVAR_SAME(GP, h); TOLVAR_SAME(GP, sw); TOLVAR_SAME(GP, sh); TOLVAR_SAME(GP, srcPitch);
TOLVAR_SAME(GP, dstPitch); TOLVAR_SAME(GP, isHalf); TOLVAR_SAME(GP, mode); TOLVAR_SAME(GP, rgbCurves);
TOLVAR_SAME(GP, basic); TOLVAR_SAME(GP, oSatEase); TOLVAR_SAME(GP, oVib); TOLVAR_SAME(GP, toneOn);
TOLVAR_SAME(GP, oFadeL); TOLVAR_SAME(GP, linGain); TOLVAR_SAME(GP, creative); TOLVAR_SAME(GP, fadeOn);
TOLVAR_SAME(GP, tintsOn); TOLVAR_SAME(GP, hueCurves); TOLVAR_SAME(GP, wheels); TOLVAR_SAME(GP, hsl);
TOLVAR_SAME(GP, keyAll); TOLVAR_SAME(GP, showMask); TOLVAR_SAME(GP, invert); TOLVAR_SAME(GP, maskMode);
TOLVAR_SAME(GP, vignette); TOLVAR_SAME(GP, oDec); TOLVAR_SAME(GP, oEnc); TOLVAR_SAME(GP, detail);
TOLVAR_SAME(GP, tableN); TOLVAR_SAME(GP, hcN); TOLVAR_SAME(GP, wheelN); TOLVAR_SAME(GP, vtNU); TOLVAR_SAME(GP, hsl3);
TOLVAR_SAME(GP, vtNV); TOLVAR_SAME(GP, softR); TOLVAR_SAME(GP, hcOn); TOLVAR_SAME(GP, keyOn); TOLVAR_SAME(GP, oF);
TOLVAR_SAME(GP, oBasic); TOLVAR_SAME(GP, oWheel); TOLVAR_SAME(GP, oHc); TOLVAR_SAME(GP, oExpo);
TOLVAR_SAME(GP, oTone); TOLVAR_SAME(GP, oContrast); TOLVAR_SAME(GP, oFade); TOLVAR_SAME(GP, oHueCos);
TOLVAR_SAME(GP, oHueSin); TOLVAR_SAME(GP, oVig); TOLVAR_SAME(GP, oVigGain); TOLVAR_SAME(GP, gain);
TOLVAR_SAME(GP, basicSat); TOLVAR_SAME(GP, sharpen); TOLVAR_SAME(GP, vibrance); TOLVAR_SAME(GP, oVibU);
TOLVAR_SAME(GP, oSoftW); TOLVAR_SAME(GP, creativeSat); TOLVAR_SAME(GP, tintBal); TOLVAR_SAME(GP, hslContrast);
TOLVAR_SAME(GP, hslSharpen); TOLVAR_SAME(GP, tintS); TOLVAR_SAME(GP, tintH); TOLVAR_SAME(GP, tintS2);
TOLVAR_SAME(GP, tintH2); TOLVAR_SAME(GP, tintSP); TOLVAR_SAME(GP, lift); TOLVAR_SAME(GP, gammaPow);
TOLVAR_SAME(GP, gainW); TOLVAR_SAME(GP, keyLo); TOLVAR_SAME(GP, keyHi); TOLVAR_SAME(GP, keyLs);
TOLVAR_SAME(GP, keyHs); TOLVAR_SAME(GP, hslAdd); TOLVAR_SAME(GP, hslGain); TOLVAR_SAME(GP, hslSat);
TOLVAR_SAME(GP, vOffX); TOLVAR_SAME(GP, vOffY); TOLVAR_SAME(GP, vScale); TOLVAR_SAME(GP, vTauV);
TOLVAR_SAME(GP, vHalf); TOLVAR_SAME(GP, vInv); TOLVAR_SAME(GP, vK); TOLVAR_SAME(GP, satR); TOLVAR_SAME(GP, satG);
TOLVAR_SAME(GP, satB); TOLVAR_SAME(GP, vibN); TOLVAR_SAME(GP, vibSkinWidth); TOLVAR_SAME(GP, hslConSat);
TOLVAR_SAME(GP, hueLuma); TOLVAR_SAME(GP, contrastPivot); TOLVAR_SAME(GP, skinLo0); TOLVAR_SAME(GP, skinLo1);
TOLVAR_SAME(GP, skinHi1); TOLVAR_SAME(GP, skinHi0); TOLVAR_SAME(GP, gamma); TOLVAR_SAME(GP, wheelLo);
TOLVAR_SAME(GP, wheelSpan); TOLVAR_SAME(GP, pad3); TOLVAR_SAME(GP, hslLift); TOLVAR_SAME(GP, hslPow);
TOLVAR_SAME(GP, hslGainW); TOLVAR_SAME(GP, pad4); TOLVAR_SAME(GP, inOn); TOLVAR_SAME(GP, in1); TOLVAR_SAME(GP, in3);
TOLVAR_SAME(GP, lookOn); TOLVAR_SAME(GP, look1); TOLVAR_SAME(GP, look3); TOLVAR_SAME(GP, lutPad0);
TOLVAR_SAME(GP, lutPad1); TOLVAR_SAME(GP, inLo1); TOLVAR_SAME(GP, inK1); TOLVAR_SAME(GP, inLo3);
TOLVAR_SAME(GP, inK3); TOLVAR_SAME(GP, lookLo1); TOLVAR_SAME(GP, lookK1); TOLVAR_SAME(GP, lookLo3);
TOLVAR_SAME(GP, lookK3); TOLVAR_SAME(GP, lookMix); TOLVAR_SAME(GP, logMix); TOLVAR_SAME(GP, midPow);
TOLVAR_SAME(GP, lutPad4); TOLVAR_SAME(BP, w); TOLVAR_SAME(BP, h); TOLVAR_SAME(BP, R); TOLVAR_SAME(BP, down);
TOLVAR_SAME(BP, lo); TOLVAR_SAME(BP, hi); TOLVAR_SAME(BP, pad0); TOLVAR_SAME(BP, pad1); TOLVAR_SAME(CP, w);
TOLVAR_SAME(CP, h); TOLVAR_SAME(CP, pitch); TOLVAR_SAME(CP, isHalf); TOLVAR_SAME(CP, rw); TOLVAR_SAME(CP, rh);
TOLVAR_SAME(CP, lx); TOLVAR_SAME(CP, ly); TOLVAR_SAME(CP, lw); TOLVAR_SAME(CP, lh); TOLVAR_SAME(CP, gx);
TOLVAR_SAME(CP, gy); TOLVAR_SAME(CP, gw); TOLVAR_SAME(CP, gh); TOLVAR_SAME(CP, cx); TOLVAR_SAME(CP, cy);
#undef TOLVAR_SAME

namespace tolvar {

namespace {

template <class T>
T* bound(const card::KernelArguments& arguments, int index) {
    return reinterpret_cast<T*>(arguments.at[static_cast<size_t>(index)]);
}

uint2 gridOf(const card::ThreadPlace& place) { return uint2(place.grid[0], place.grid[1]); }

void runSoftAcross(const card::KernelArguments& a, const card::ThreadPlace& place) {
    metal::groupRound = place.round;
    tcSoftAcross(bound<const float4>(a, 0), bound<const half4>(a, 1), bound<float4>(a, 2), *bound<const ::GP>(a, 4),
                 bound<const float>(a, 5), gridOf(place), uint2(place.inGroup[0], place.inGroup[1]),
                 uint2(place.group[0], place.group[1]));
}

void runMain(const card::KernelArguments& a, const card::ThreadPlace& place) {
    tcMain(bound<const float4>(a, 0), bound<const half4>(a, 1), bound<float4>(a, 2), bound<half4>(a, 3),
           *bound<const ::GP>(a, 4), bound<const float>(a, 5), bound<float>(a, 6), bound<float4>(a, 7),
           bound<const float>(a, 8), bound<const float>(a, 9), bound<const float4>(a, 10), gridOf(place));
}

void runBlur(const card::KernelArguments& a, const card::ThreadPlace& place) {
    tcBlur(bound<const float>(a, 0), bound<float>(a, 1), *bound<const ::BP>(a, 2), gridOf(place));
}

void runEdge(const card::KernelArguments& a, const card::ThreadPlace& place) {
    tcEdge(bound<float>(a, 0), *bound<const ::BP>(a, 2), gridOf(place));
}

void runCompare(const card::KernelArguments& a, const card::ThreadPlace& place) {
    tcCompare(bound<const float4>(a, 0), bound<const half4>(a, 1), bound<float4>(a, 2), bound<half4>(a, 3),
              bound<const uchar4>(a, 4), *bound<const ::CP>(a, 5), gridOf(place));
}

}  // namespace

std::shared_ptr<const card::Program> kernelProgram() {
    static const auto program = std::make_shared<const card::Program>(card::Program{
        std::string(kernelSource()),
        {
            {"tcMain", runMain, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false},
            {"tcBlur", runBlur, {0, 1, 2}, false},
            {"tcEdge", runEdge, {0, 2}, false},
            {"tcSoftAcross", runSoftAcross, {0, 1, 2, 4, 5}, true},
            {"tcCompare", runCompare, {0, 1, 2, 3, 4, 5}, false},
        },
    });
    return program;
}

}  // namespace tolvar
