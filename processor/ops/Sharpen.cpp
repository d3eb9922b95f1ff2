/*
 * Builds one Gaussian kernel for both sharpening uses and applies it as two one-dimensional
 * passes. fillSharpen reads the uses from settings that must already be filled, picks a width and
 * leaves the radius and weights that blurAcross, blurDown and the packing share.
 */
#include "processor/ops/Sharpen.h"

#include "processor/CardPacking.h"
#include "processor/PassVectors.h"
#include "processor/Settings.h"
#include "processor/SettingsSource.h"

namespace tolvar {

namespace {

// Sharpening adds detail; softening always mixes 95% of the blur, whose width sets its strength.
constexpr float kSharpenGain = 2.33f;
constexpr float kSoftenMix = -0.95f;
constexpr float kSharpenBlurWidth = 0.9f;
constexpr float kSoftenBlurWidth = 2.4f;  // pixels at full softening

constexpr double kLeastBlurSigma = 0.2;
constexpr double kBlurReachInSigmas = 3;

void fillSoftKernel(double width, double frameScale, SharpenSettings& s) {
    // The floor keeps the divisor in the exponent above 0. Width 0.9 at scale 1 reaches ceil(2.7),
    // so 3 pixels.
    const double sigma = std::max(kLeastBlurSigma, frameScale * width);
    const double reach = std::ceil(kBlurReachInSigmas * sigma);
    // Compared as a double before the cast, so a huge reach never goes through an int conversion.
    s.softR = reach < SOFT_MAX ? std::max(1, static_cast<int>(reach)) : SOFT_MAX;
    std::array<double, SOFT_MAX + 1> w{};
    double sideSum = 0;  // one side of the symmetric kernel, centre excluded
    for (int k = 0; k <= s.softR; ++k) {
        w[k] = std::exp(-static_cast<double>(k * k) / (2 * sigma * sigma));
        if (k > 0) sideSum += w[k];
    }
    // Centre plus both sides; dividing by it makes the weights sum to 1, which keeps flat areas
    // unchanged.
    const double sum = w[0] + 2 * sideSum;
    s.softW = {};
    for (int k = 0; k <= s.softR; ++k) s.softW[k] = static_cast<float>(w[k] / sum);
}

}  // namespace

float sharpenAmount(double s) { return s == 0 ? 0.0f : s > 0 ? static_cast<float>(kSharpenGain * s) : kSoftenMix; }
// At -0.25 the root is 0.5, so the width is 1.2 pixels.
float blurWidth(double s) { return s > 0 ? kSharpenBlurWidth : static_cast<float>(kSoftenBlurWidth * std::sqrt(-s)); }

void fillSharpen(const SettingsSource& source, SharpenSettings& s) {
    const SharpenUse creative = sharpenUseOf(source.filled.creative);
    const SharpenUse hsl = sharpenUseOf(source.filled.hsl);
    const double frameScale = source.frameScale;
    // Starts as a single tap of weight 1, which leaves values as they are when neither use asks
    // for a blur.
    s.softR = 0;
    s.softW = {};
    s.softW[0] = 1;
    if (creative.amount != 0) {
        s.detail = 1;
        fillSoftKernel(creative.width, frameScale, s);
    } else {
        s.detail = hsl.amount != 0;
        if (s.detail) fillSoftKernel(hsl.width, frameScale, s);
    }
}

void blurAcross(const SharpenSettings& s, const float* centre, int values, float* out) {
    blurAcrossValues(s.softW.data(), s.softR, 3, centre, values, out);
}

void blurDown(const SharpenSettings& s, const float* const* rows, int values, float* sum) {
    blurDownValues(s.softW.data(), s.softR, rows, values, sum);
}

void packSharpen(const SharpenSettings& s, PackedFrame& packed) {
    packed.gp.detail = s.detail;
    packed.gp.softR = s.softR;
}

void packSharpenWeights(const SharpenSettings& s, PackedFrame& packed) {
    // Packs the centre and softR weights, not the unused tail.
    if (s.detail) packed.gp.oSoftW = packed.append(s.softW, static_cast<size_t>(s.softR) + 1);
}

}  // namespace tolvar
