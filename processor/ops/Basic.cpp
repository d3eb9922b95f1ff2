/*
 * Turns the Basic Correction controls into settings once a frame, applies them to runs of pixels
 * and packs them for the card. fillBasic reads the controls, decides which of tone, white balance
 * and saturation are at work, and samples the whole tone curve into a table, so the pixel loop
 * only looks values up. basicRun then takes each run from video to light, works through tone,
 * balance and saturation there, and goes back to video. Both it and the packing functions rely on
 * the flags that fillBasic sets, so fillBasic has to come first.
 */
#include "processor/ops/Basic.h"

#include "controls/ControlTable.h"
#include "platform/Dispatch.h"
#include "processor/CardPacking.h"
#include "processor/LookCurves.h"
#include "processor/PiecewiseLinear.h"
#include "processor/SettingsSource.h"
#include "processor/Tables.h"
#include "processor/ops/ControlReading.h"

namespace tolvar {

namespace {

constexpr size_t kToneChunks = 8;  // pieces of the tone table built side by side

// The rows below are in stops at these control positions. At temperature 1 and tint 0 the gains
// are 2^0.766 = 1.70 for red, 2^-0.237 = 0.85 for green and 2^-1.233 = 0.43 for blue.
constexpr std::array<double, 7> kBalanceKnots = {-1, -0.5, -0.25, 0, 0.25, 0.5, 1};
constexpr std::array<double, 7> kRedByTemperature = {-0.95, -0.452, -0.223, 0, 0.209, 0.406, 0.766};
constexpr std::array<double, 7> kRedBlueByTint = {-1.205, -0.573, -0.278, 0, 0.259, 0.494, 0.895};
constexpr std::array<double, 7> kGreenByTemperature = {0.05, 0.05, 0.035, 0, -0.04, -0.09, -0.237};
constexpr std::array<double, 7> kGreenByTint = {0.294, 0.177, 0.093, 0, -0.117, -0.256, -0.605};
constexpr std::array<double, 7> kBlueByTemperature = {1.05, 0.548, 0.279, 0, -0.29, -0.592, -1.233};

// Tone moves the brightest and darkest channel and stretches the others between them in light, keeping hue.
// l: the pixel in light; omx, omn: toneEnd of its largest and smallest video channel.
void toneLight(float omx, float omn, Rgb& l) {
    const float lmx = largest(l);
    const float lmn = smallest(l);
    if (lmx - lmn > kToneGreySpan) {
        // With light (0.8, 0.4, 0.2), omx 0.9 and omn 0.1, k is 0.8 / 0.6 = 1.33 and the middle
        // channel lands at 0.1 + 0.2 * 1.33 = 0.37.
        const float k = (omx - omn) / (lmx - lmn);
        for (float& channel : l) channel = omn + (channel - lmn) * k;
    } else {
        // A near-grey pixel has too small a spread to divide by, so all three channels take the
        // brightest one's target.
        l = {omx, omx, omx};
    }
}

}  // namespace

// Red and blue share the tint function.
Float3 balanceGains(double t, double u) {
    const double tint = piecewiseLinear(kBalanceKnots, kRedBlueByTint, u);
    return {static_cast<float>(std::exp2(piecewiseLinear(kBalanceKnots, kRedByTemperature, t) + tint)),
            static_cast<float>(std::exp2(piecewiseLinear(kBalanceKnots, kGreenByTemperature, t) +
                                         piecewiseLinear(kBalanceKnots, kGreenByTint, u))),
            static_cast<float>(std::exp2(piecewiseLinear(kBalanceKnots, kBlueByTemperature, t) + tint))};
}

void buildToneTable(const ToneControls& tone, Table& table) {
    // A control of -1..1 becomes a curve position of 0..8, with rest at 4.
    const HermiteCurve highlights = lookCurve(LookFamily::Highlights, (1 + tone.highlights) * 4);
    const HermiteCurve shadows = lookCurve(LookFamily::Shadows, (1 + tone.shadows) * 4);
    const double whitesGain = std::exp2(tone.whites);
    const double exposureGain = std::exp2(tone.exposure);
    const double contrastPower = std::exp2(0.6 * tone.contrast);
    const auto& pointLight = tablePointLight();
    // The points in chunks on every core, then the running maximum that keeps the table rising, in order.
    std::array<double, kTableSize> videos;
    platform::parallelFor(kToneChunks, [&](size_t chunk) {
        // Each chunk ends where the next begins, even if the table size does not divide evenly, so
        // every point is written by exactly one chunk and no lock is needed.
        const int first = static_cast<int>(chunk) * kTableSize / kToneChunks;
        const int end = static_cast<int>(chunk + 1) * kTableSize / kToneChunks;
        for (int i = first; i < end; ++i) {
            double light = pointLight[i];
            if (tone.whites != 0) light *= whitesGain;
            // The shift is largest at black, 0.02 for blacks = 1, and fades to nothing at white.
            // Negative blacks can take light below 0, which the max before the video power
            // catches.
            if (tone.blacks != 0)
                light += 0.02 * tone.blacks * std::pow(std::max(0.0, 1 - std::min(1.0, light)), 1.116);
            // At exposure 1 a light of 0.5 becomes 1 - 0.5^2 = 0.75 rather than 1.0. Light that
            // whites pushed above 1 comes out as 1.
            if (tone.exposure != 0) {
                // Brightening approaches white without passing it.
                light = exposureGain <= 1 ? light * exposureGain
                                          : 1 - std::pow(std::max(0.0, 1 - light), exposureGain);
            }
            double video = std::pow(std::max(light, 0.0), kInverseGamma);
            if (tone.contrast != 0) {
                // An S-curve about 0.5, which stays fixed along with 0 and 1. At contrast 1 the
                // power is 2^0.6 = 1.52, so 0.25 falls to about 0.17 and 0.75 rises to about 0.83.
                // Video above 1 is cut to 1 here, since 1 - x must not go negative under the
                // power.
                const double x = std::min(1.0, video);
                video = x < 0.5 ? 0.5 * std::pow(2 * x, contrastPower)
                                : 1 - 0.5 * std::pow(2 * (1 - x), contrastPower);
            }
            if (tone.highlights != 0) video = evaluateCurve(highlights, video);
            if (tone.shadows != 0) video = evaluateCurve(shadows, video);
            videos[i] = video;
        }
    });
    // Starts below any real sample so that the first point stands as computed. The maximum needs
    // every earlier point, which is why this pass runs after the parallel one and not inside it.
    double previous = -1e9;
    for (int i = 0; i <= kTableN; ++i) {
        table[i] = static_cast<float>(std::max(previous, videos[i]));
        previous = table[i];
    }
}

void fillBasic(const SettingsSource& source, BasicSettings& s) {
    const ControlValues& values = source.values;
    const bool enabled = checked(values, slot::BasicOn);
    const double temperature = percent(values, slot::Temperature);
    const double tint = percent(values, slot::Tint);
    // Both controls at rest count as off, so the pixel loop can skip the multiplication.
    s.linGain = enabled && !(temperature == 0 && tint == 0);
    s.gain = s.linGain ? balanceGains(temperature, tint) : Float3{1, 1, 1};

    // Neutral saturation is 1, not 0: a control of 100 reads as 1, and 0 would leave only luma.
    s.basicSat = enabled ? static_cast<float>(percent(values, slot::BasicSaturation)) : 1.0f;
    const ToneControls tone = {values.at(slot::Exposure),   percent(values, slot::Contrast),
                               percent(values, slot::Highlights), percent(values, slot::Shadows),
                               percent(values, slot::Whites),   percent(values, slot::Blacks)};
    s.toneOn = enabled && (tone.exposure != 0 || tone.contrast != 0 || tone.highlights != 0 ||
                           tone.shadows != 0 || tone.whites != 0 || tone.blacks != 0);
    s.basic = s.linGain || s.toneOn || s.basicSat != 1;
    // While tone is off the table keeps whatever it held before, so readers must check toneOn
    // first.
    if (s.toneOn) buildToneTable(tone, s.toneTable);
}

void basicRun(const BasicSettings& s, Rgb* c, int count) {
    // The buffer is fixed, so count must not exceed kPixelRun.
    Rgb l[kPixelRun];
    for (int i = 0; i < count; ++i) l[i] = toLight(c[i]);
    // The tone ends are looked up from the video values still in c, which is why c is not written
    // until the last loop.
    if (s.toneOn)
        for (int i = 0; i < count; ++i) toneLight(toneEnd(s, largest(c[i])), toneEnd(s, smallest(c[i])), l[i]);
    if (s.linGain)
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) l[i][ch] = l[i][ch] * s.gain[ch];
    if (s.basicSat != 1)
        for (int i = 0; i < count; ++i) l[i] = saturateLight(l[i], s.basicSat);
    for (int i = 0; i < count; ++i) c[i] = toVideo(l[i]);
}

void packBasic(const BasicSettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    g.basic = s.basic;
    g.toneOn = s.toneOn;
    g.linGain = s.linGain;
    g.basicSat = s.basicSat;
    // A gain whose step is off reads as neutral.
    if (s.linGain)
        copy3(g.gain, s.gain);
    else
        fill3(g.gain, 1);
}

void packToneTable(const BasicSettings& s, PackedFrame& packed) {
    // The offset is set only when the table is really appended; toneOn tells the reader whether it
    // counts.
    if (s.toneOn) packed.gp.oTone = packed.append(s.toneTable);
}

}  // namespace tolvar
