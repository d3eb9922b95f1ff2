/*
 * Checks how named control values and a host geometry turn into the numbers, on/off flags and
 * lookup tables that the processing steps read. The usual path is to change a few controls on top
 * of the defaults, fill a settings object, build its tables and compare single fields with values
 * worked out by hand. Filling has to come before table building, and a test that reuses an object
 * repeats both. Tests share no objects; the LUT test alone sets an environment variable and writes
 * a temporary folder, and it removes both at its end.
 */
#include "processor/Settings.h"
#include "processor/FramePlan.h"

#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"
#include "controls/ControlValues.h"
#include "lut/Lut.h"
#include "processor/Tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolvar {
namespace {

// Double precision, the type that set() takes. NaN compares unequal to everything, itself
// included, which the NaN cases below rely on.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets only the layer size. Downsample factors and origin keep the defaults of HostGeometry, and
// tests of smaller or shifted renders change those fields on the returned object.
HostGeometry fullResolution(int width = 1920, int height = 1080) {
    HostGeometry geometry;
    geometry.layerWidth = width;
    geometry.layerHeight = height;
    return geometry;
}

// Starts from the default control values, so a test names only what it changes. set() returns the
// object itself for chaining; a chained temporary lives until the end of the full expression, long
// enough for settingsFor to read it.
class Controls {
public:
    Controls() : values_(defaultControlValues()) {}
    Controls& set(const char* key, double value) {
        const int index = findControl(key);
        // An index of 0 or below counts as no such control. A misspelt key then fails the test
        // with its name and writes nothing, while the rest of the chain still runs.
        EXPECT_GT(index, 0) << key;
        if (index > 0) values_.byIndex[index] = value;
        return *this;
    }
    const ControlValues& values() const { return values_; }

private:
    ControlValues values_;
};

// Runs the two steps in their required order. The width and height here are the render size,
// separate from the layer size inside the geometry: a 3840 x 2160 layer at half resolution matches
// the default 1920 x 1080, while other combinations have to be passed explicitly.
std::unique_ptr<ProcessorSettings> settingsFor(const Controls& controls,
                                               const HostGeometry& geometry = fullResolution(), int width = 1920,
                                               int height = 1080) {
    auto settings = std::make_unique<ProcessorSettings>();
    fillSettings(geometry, controls.values(), width, height, *settings);
    buildTables(*settings);
    return settings;
}

// Pairs flags with names so that a failed check over the list can say which one was set. maskPass
// is read from the plan that planFrame makes of the settings. Of the single hue curves only
// entries 0 and 4 are listed; the overall hueCurves flag stands beside them.
std::vector<std::pair<const char*, int>> flagsOf(const ProcessorSettings& s) {
    return {{"rgbCurves", s.rgbCurves.rgbCurves}, {"basic", s.basic.basic},       {"linGain", s.basic.linGain},
            {"toneOn", s.basic.toneOn},       {"creative", s.creative.creative}, {"fadeOn", s.creative.fadeOn},
            {"tintsOn", s.creative.tintsOn},     {"hueCurves", s.hueCurves.hueCurves}, {"wheels", s.wheels.wheels},
            {"hsl", s.hsl.hsl},             {"keyAll", s.key.keyAll},     {"showMask", s.key.showMask},
            {"invert", s.key.invert},       {"maskPass", planFrame(s, true).maskPass}, {"hsl3", s.hsl.hsl3},
            {"vignette", s.vignette.vignette},   {"detail", s.sharpen.detail},     {"midOn", s.midtones.midOn},
            {"hcOn[0]", s.hueCurves.hcOn[0]},     {"hcOn[4]", s.hueCurves.hcOn[4]}};
}

// Neutral is 1 for powers, mixes and saturations and 0 for amounts. The blur kernel is the
// identity, radius 0 with a centre weight of 1. The decode and encode tables are compared by
// address, so the settings have to point at the shared tables and not at copies.
TEST(Settings, DefaultsLeaveEveryStepOffWithNeutralNumbers) {
    const auto s = settingsFor(Controls());
    for (const auto& [name, flag] : flagsOf(*s)) EXPECT_EQ(flag, 0) << name;
    EXPECT_EQ(s->midtones.midPow, 1.0f);
    EXPECT_EQ(s->look.lookMix, 1.0f);
    EXPECT_EQ(s->creative.creativeSat, 1.0f);
    EXPECT_EQ(s->basic.basicSat, 1.0f);
    EXPECT_EQ(s->creative.sharpen, 0.0f);
    EXPECT_EQ(s->creative.vibrance, 0.0f);
    EXPECT_EQ(s->log.logMix, 0.0f);
    EXPECT_EQ(s->sharpen.softR, 0);
    EXPECT_EQ(s->sharpen.softW[0], 1.0f);
    EXPECT_EQ(s->inputLut.inputLut, nullptr);
    EXPECT_EQ(s->look.lookLut, nullptr);
    EXPECT_EQ(s->decodeTable, &decodeTable());
    EXPECT_EQ(s->encodeTable, &encodeTable());
}

// Neither fillSettings nor buildTables has run here. basicSat is 0, not the 1 that default
// controls produce, so a fresh object is not equivalent to one filled from the defaults.
TEST(Settings, AFreshObjectStartsZeroedWithMidPowAndLookMixAtOne) {
    const auto s = std::make_unique<ProcessorSettings>();
    EXPECT_EQ(s->midtones.midPow, 1.0f);
    EXPECT_EQ(s->look.lookMix, 1.0f);
    EXPECT_EQ(s->basic.basicSat, 0.0f);
    EXPECT_EQ(s->basic.toneTable[kTableN], 0.0f);
    EXPECT_EQ(s->inputLut.inputLut, nullptr);
}

TEST(Settings, NeutralControlsCostNothing) {
    // Temperature and Tint 0: no gains, though Basic is at work through Exposure.
    auto s = settingsFor(Controls().set("Exposure", 1));
    EXPECT_EQ(s->basic.linGain, 0);
    EXPECT_EQ(s->basic.basic, 1);

    // A hue curve whose points all lie at Out 0.5.
    s = settingsFor(Controls()
                        .set("Hue vs Sat Points", 3)
                        .set("Hue vs Sat In 1", 0.1)
                        .set("Hue vs Sat In 2", 0.5)
                        .set("Hue vs Sat In 3", 0.8));
    // Out 0.5 is the neutral height of a hue curve. Three points on that level describe no change,
    // so neither the curve's own flag nor the overall one may be set, although the curve has
    // points.
    EXPECT_EQ(s->hueCurves.hcOn[0], 0);
    EXPECT_EQ(s->hueCurves.hueCurves, 0);

    // Vignette Amount 0 with Vignette On.
    EXPECT_EQ(settingsFor(Controls().set("Vignette Amount", 0))->vignette.vignette, 0);

    // The default key ranges collapse, so an HSL correction changes nothing until a key is picked ...
    s = settingsFor(Controls().set("HSL On", 1).set("HSL Saturation", 150));
    EXPECT_EQ(s->hsl.hsl, 0);
    for (int range = 0; range < 3; ++range) {
        // A collapsed range is stored as low 2 and high 3. That interval lies wholly above the
        // 0..1 span in which the key bounds are given.
        EXPECT_EQ(s->key.keyLo[range], 2.0f);
        EXPECT_EQ(s->key.keyHi[range], 3.0f);
    }
    // ... unless the key is inverted or its mask is shown.
    EXPECT_EQ(settingsFor(Controls().set("HSL On", 1).set("HSL Saturation", 150).set("Key Invert", 1))->hsl.hsl, 1);
    // Showing the mask is enough by itself: no HSL correction is set here, and the step still has
    // to run to draw the mask.
    EXPECT_EQ(settingsFor(Controls().set("HSL On", 1).set("Key Show Mask", 1))->hsl.hsl, 1);
}

// A check written as value > 0 or value < 0 is false for NaN and would leave the step off, whereas
// a comparison for inequality with the neutral value switches it on. The second behaviour is the
// rule for the controls listed here.
TEST(Settings, NaNControlsCountAsNonNeutral) {
    using FlagOf = Flag (*)(const ProcessorSettings&);
    // The lambdas capture nothing, so they convert to the plain function pointer FlagOf, and the
    // table can pair a control with the one flag that it has to raise.
    const std::pair<const char*, FlagOf> cases[] = {
        {"Temperature", [](const ProcessorSettings& s) { return s.basic.linGain; }},
        {"Exposure", [](const ProcessorSettings& s) { return s.basic.toneOn; }},
        {"Blacks", [](const ProcessorSettings& s) { return s.basic.toneOn; }},
        {"Midtones", [](const ProcessorSettings& s) { return s.midtones.midOn; }},
        {"Faded Film", [](const ProcessorSettings& s) { return s.creative.fadeOn; }},
        {"Vibrance", [](const ProcessorSettings& s) { return s.creative.creative; }},
        {"Creative Saturation", [](const ProcessorSettings& s) { return s.creative.creative; }},
        {"Vignette Amount", [](const ProcessorSettings& s) { return s.vignette.vignette; }},
        {"Sharpen", [](const ProcessorSettings& s) { return s.sharpen.detail; }},
        {"Basic Saturation", [](const ProcessorSettings& s) { return s.basic.basic; }},
    };
    for (const auto& [key, flagOf] : cases) EXPECT_EQ(flagOf(*settingsFor(Controls().set(key, kNaN))), 1) << key;
}

// A gain is 2 to the power of an exponent interpolated linearly between knots, at the slider value
// divided by 100. Temperature 10 is position 0.1, which is 0.4 of the way from 0 to the knot at
// 0.25, so the red exponent is 0.209 x 0.4 = 0.0836 and the gain about 1.06.
TEST(Settings, WhiteBalanceGainsFollowTheirKnots) {
    struct Case {
        double temperature, tint;
        double red, green, blue;  // exponents of 2
    };
    // In the third row the position lies half way between two knots, so red goes from -0.452 half
    // way to -0.95, which is -0.701. In the last row the exponents of both controls add up: red
    // gets 0.406 + 0.895 = 1.301, a gain of about 2.46.
    const Case cases[] = {
        {25, 0, 0.209, -0.04, -0.29},                       // on a knot
        {10, 0, 0.209 * 0.4, -0.04 * 0.4, -0.29 * 0.4},     // between 0 and 0.25
        {-75, 0, -0.452 - 0.498 * 0.5, 0.05, 0.548 + 0.502 * 0.5},
        {0, -50, -0.573, 0.177, -0.573},                    // red and blue share the tint function
        {150, 0, 0.766, -0.237, -1.233},                    // holds its end value beyond 1
        {50, 100, 0.406 + 0.895, -0.09 - 0.605, -0.592 + 0.895},
    };
    for (const Case& c : cases) {
        const auto s = settingsFor(Controls().set("Temperature", c.temperature).set("Tint", c.tint));
        EXPECT_EQ(s->basic.linGain, 1);
        EXPECT_FLOAT_EQ(s->basic.gain[0], std::exp2(c.red)) << c.temperature << " " << c.tint;
        EXPECT_FLOAT_EQ(s->basic.gain[1], std::exp2(c.green)) << c.temperature << " " << c.tint;
        EXPECT_FLOAT_EQ(s->basic.gain[2], std::exp2(c.blue)) << c.temperature << " " << c.tint;
    }
    // HSL Temperature and Tint go through the same functions, whatever the checkboxes.
    const auto s = settingsFor(Controls().set("HSL Temperature", 25).set("HSL Tint", -50));
    // The exponents of the two controls add up here as well: 0.209 - 0.573 = -0.364, a gain of
    // about 0.78.
    EXPECT_FLOAT_EQ(s->hsl.hslGain[0], std::exp2(0.209 - 0.573));
    EXPECT_FLOAT_EQ(s->hsl.hslGain[1], std::exp2(-0.04 + 0.177));
}

// The blur radius is three times softSigma, rounded up and limited to SOFT_MAX: sigma 0.24 gives
// 0.72 and so 1, sigma 0.9 gives 2.7 and so 3.
TEST(Settings, SharpenAndItsBlurKernel) {
    auto s = settingsFor(Controls().set("Sharpen", -1));
    EXPECT_EQ(s->creative.sharpen, -0.95f);
    EXPECT_FLOAT_EQ(s->creative.softSigma, 0.24f);
    EXPECT_EQ(s->sharpen.detail, 1);
    EXPECT_EQ(s->sharpen.softR, 1);  // ceil(0.72)

    s = settingsFor(Controls().set("Sharpen", 100));
    EXPECT_FLOAT_EQ(s->creative.sharpen, 2.33f);
    EXPECT_EQ(s->creative.softSigma, 0.9f);
    EXPECT_EQ(s->sharpen.softR, 3);
    // The kernel is symmetric and stored as its centre and one side, so weights beyond the centre
    // count twice. The total has to be 1, or the blur would change the level of flat areas.
    double sum = s->sharpen.softW[0];
    for (int k = 1; k <= s->sharpen.softR; ++k) sum += 2.0 * s->sharpen.softW[k];
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // Entries past the radius, here 3, hold 0.
    EXPECT_EQ(s->sharpen.softW[4], 0.0f);

    // At half resolution the width shrinks with the frame; the widest blur is limited to 12.
    HostGeometry half = fullResolution(3840, 2160);
    half.downsampleX = {1, 2};
    half.downsampleY = {1, 2};
    // Three times sigma 1.2 is 3.6, rounded up to 4. At full resolution the same slider position
    // has twice the sigma, 2.4, which gives 7.2 and the radius of 8 on the next line.
    EXPECT_EQ(settingsFor(Controls().set("Sharpen", -100), half)->sharpen.softR, 4);  // sigma 1.2
    EXPECT_EQ(settingsFor(Controls().set("Sharpen", -100), fullResolution(), 1920, 1080)->sharpen.softR, 8);
    HostGeometry huge = fullResolution();
    huge.downsampleX = {10, 1};
    // A factor of 10 takes sigma 2.4 to 24 and would ask for a radius of 72, so the limit decides.
    // Only the horizontal factor is changed.
    EXPECT_EQ(settingsFor(Controls().set("Sharpen", -100), huge)->sharpen.softR, SOFT_MAX);

    // With Creative off, Sharpen does nothing; HSL Sharpen then owns the blur while HSL is at work.
    s = settingsFor(Controls().set("Creative On", 0).set("Sharpen", 50));
    EXPECT_EQ(s->creative.sharpen, 0.0f);
    EXPECT_EQ(s->sharpen.detail, 0);
    // HSL Sharpen counts only while the HSL step is at work, which needs an open key. A hue range
    // of 0.2..0.4 opens it, and the saturation and luma ranges are switched off so that their
    // collapsed defaults cannot close it again.
    s = settingsFor(Controls()
                        .set("HSL On", 1)
                        .set("HSL Sharpen", -100)
                        .set("Key H Low", 0.2)
                        .set("Key H High", 0.4)
                        .set("Key S On", 0)
                        .set("Key L On", 0));
    EXPECT_EQ(s->hsl.hsl, 1);
    EXPECT_EQ(s->sharpen.detail, 1);
    EXPECT_EQ(s->sharpen.softR, 8);
}

// Both wheels are moved along one axis only, the shadows in X and the highlights in Y, so a mix-up
// of axes or of the two wheels shows in the expected numbers. They are fixed reference values,
// compared per channel within 1e-6.
TEST(Settings, TintCoefficientsForKnownWheelPositions) {
    const auto s = settingsFor(Controls()
                                   .set("Shadow Tint X", 0.5)
                                   .set("Highlight Tint Y", -0.6)
                                   .set("Tint Balance", 50));
    const float shadow1[] = {1.7515951f, -0.47843508f, -0.41845371f};
    const float shadow2[] = {-0.40542920f, -0.043443138f, 0.041709109f};
    const float highlight1[] = {0.83808946f, -0.41399999f, 1.6331714f};
    const float highlight2[] = {-0.14730577f, -0.022175999f, -0.060328040f};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(s->creative.tintS[c], shadow1[c], 1e-6) << c;
        EXPECT_NEAR(s->creative.tintS2[c], shadow2[c], 1e-6) << c;
        EXPECT_NEAR(s->creative.tintH[c], highlight1[c], 1e-6) << c;
        EXPECT_NEAR(s->creative.tintH2[c], highlight2[c], 1e-6) << c;
    }
    EXPECT_EQ(s->creative.tintSP, 1.48f);
    EXPECT_FLOAT_EQ(s->creative.tintBal, -0.14f);
    EXPECT_EQ(s->creative.tintsOn, 1);
    EXPECT_EQ(s->creative.creative, 1);

    // The coefficients are computed whatever the checkbox; only the flag follows it.
    const auto off = settingsFor(Controls().set("Creative On", 0).set("Shadow Tint X", 0.5));
    EXPECT_EQ(off->creative.tintsOn, 0);
    // The highlight tint and the balance are not set in this case, yet the value equals the one
    // above, so the shadow coefficient does not move with them.
    EXPECT_NEAR(off->creative.tintS[0], shadow1[0], 1e-6);
}

TEST(Settings, LutNumbersIntensityAndLoading) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("tolvar-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // An identity cube with two points per axis, red varying fastest. The file name is the number
    // that the controls ask for. The temporary stream closes at the end of this statement, so the
    // file is complete before anything looks for it.
    std::ofstream(folder / "424207.lut") << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1 1 1\n";
    ::setenv("TOLVAR_LUT_DIR", folder.c_str(), 1);

    auto s = settingsFor(Controls().set("Look", 424207).set("Input LUT", 424206.5));
    EXPECT_EQ(s->look.lookNumber, 424207);
    EXPECT_EQ(s->inputLut.inputLutNumber, 424207);  // halves away from zero
    ASSERT_NE(s->look.lookLut, nullptr);
    EXPECT_EQ(s->look.lookLut->n3, 2);
    // Input LUT 424206.5 rounds to 424207, so both steps name the same file, and they have to
    // share one loaded cube: the pointers are compared, not the contents.
    EXPECT_EQ(s->inputLut.inputLut, s->look.lookLut);

    // Intensity 0 loads no Look; Creative off loads none; Basic off loads no Input LUT.
    s = settingsFor(Controls().set("Look", 424207).set("Intensity", 0));
    EXPECT_EQ(s->look.lookMix, 0.0f);
    EXPECT_EQ(s->look.lookLut, nullptr);
    EXPECT_EQ(settingsFor(Controls().set("Look", 424207).set("Creative On", 0))->look.lookLut, nullptr);
    EXPECT_EQ(settingsFor(Controls().set("Input LUT", 424207).set("Basic On", 0))->inputLut.inputLut, nullptr);
    // A number without a file leaves the step off.
    EXPECT_EQ(settingsFor(Controls().set("Look", 424208))->look.lookLut, nullptr);

    // lutsCurrent says whether a kept object still holds what its switches ask of the LUT cache now.
    EXPECT_TRUE(lutsCurrent(*s));
    // The fields are changed by hand without a new fill, so lookLut is still null from Intensity 0
    // while the switches now ask for a cube that exists. Clearing creativeEnabled withdraws the
    // request, and the null pointer is right again.
    s->look.lookMix = 1;
    s->look.lookNumber = 424207;
    EXPECT_FALSE(lutsCurrent(*s));  // the Look now names a file the object does not hold
    s->look.creativeEnabled = 0;
    EXPECT_TRUE(lutsCurrent(*s));

    // Numbers round to the nearest whole one. Negative values, NaN and values from 2e9 up become
    // 0: 1999999999.4 still rounds to 1999999999, while 2e9 is refused.
    const std::pair<double, int64_t> numbers[] = {{0.4, 0}, {0.5, 1}, {2.5, 3}, {1999999999.4, 1999999999},
                                                  {2e9, 0},  {-3, 0},  {kNaN, 0}};
    for (const auto& [value, number] : numbers)
        EXPECT_EQ(settingsFor(Controls().set("Look", value))->look.lookNumber, number) << value;
    // Intensity is a percentage divided by 100 and held to 0..2, so 250 gives 2 and not 2.5, and
    // -10 gives 0.
    const std::pair<double, float> mixes[] = {{250, 2.0f}, {50, 0.5f}, {-10, 0.0f}, {0, 0.0f}};
    for (const auto& [intensity, mix] : mixes)
        EXPECT_EQ(settingsFor(Controls().set("Intensity", intensity))->look.lookMix, mix) << intensity;
    ::unsetenv("TOLVAR_LUT_DIR");
    std::filesystem::remove_all(folder);
}

TEST(Settings, LogAndMidtonesNeedBasic) {
    auto s = settingsFor(Controls().set("Log", 250).set("Midtones", 50));
    EXPECT_EQ(s->log.logMix, 1.0f);
    EXPECT_EQ(s->midtones.midOn, 1);
    // The exponent is 2^-0.3, about 0.81. Entry 2048 is the middle of a table over 0..1, so it
    // holds 0.5^0.81, about 0.57: positive Midtones brighten. The last entry stays 1 because 1 to
    // any power is 1.
    EXPECT_FLOAT_EQ(s->midtones.midPow, std::exp2(-0.3f));
    EXPECT_FLOAT_EQ(s->midtones.midTable[2048], std::pow(0.5f, s->midtones.midPow));
    EXPECT_EQ(s->midtones.midTable[kTableN], 1.0f);

    // With Basic off the numbers themselves return to neutral, not just the flag, although both
    // sliders are still set.
    s = settingsFor(Controls().set("Log", 40).set("Midtones", 50).set("Basic On", 0));
    EXPECT_EQ(s->log.logMix, 0.0f);
    EXPECT_EQ(s->midtones.midOn, 0);
    EXPECT_EQ(s->midtones.midPow, 1.0f);
}

// Low above high is treated in two ways. The saturation bounds 0.7 and 0.3 are swapped into order,
// while the hue bounds 0.9 and 0.1 are kept as given, since swapping them would select the
// opposite part of the circle.
TEST(Settings, KeyRanges) {
    auto s = settingsFor(Controls()
                             .set("Key S Low", 0.7)
                             .set("Key S High", 0.3)
                             .set("Key H Low", 0.9)
                             .set("Key H High", 0.1)
                             .set("Key L Low", 0.4)
                             .set("Key L High", 0.4)
                             .set("Key L Low Soft", 0.1));
    EXPECT_FLOAT_EQ(s->key.keyLo[1], 0.3f);
    EXPECT_FLOAT_EQ(s->key.keyHi[1], 0.7f);
    EXPECT_FLOAT_EQ(s->key.keyLo[0], 0.9f);  // a hue range wraps through red
    EXPECT_FLOAT_EQ(s->key.keyHi[0], 0.1f);
    EXPECT_FLOAT_EQ(s->key.keyLo[2], 0.4f);  // a softness keeps an equal range open
    EXPECT_EQ(s->key.keyAll, 0);

    // Ranges that are off do not narrow the key: it takes every pixel unless inverted.
    s = settingsFor(Controls().set("Key H On", 0).set("Key S On", 0).set("Key L On", 0));
    // keyAll marks a key that is full for every pixel. Inverting such a key empties it, so the
    // flag has to drop although no range is on.
    EXPECT_EQ(s->key.keyAll, 1);
    EXPECT_EQ(settingsFor(Controls().set("Key H On", 0).set("Key S On", 0).set("Key L On", 0).set("Key Invert", 1))
                  ->key.keyAll,
              0);
}

TEST(Settings, MaskRefinementInRenderPixels) {
    HostGeometry half = fullResolution(3840, 2160);
    half.downsampleX = {1, 2};
    half.downsampleY = {1, 2};
    const auto s = settingsFor(Controls()
                                   .set("HSL On", 1)
                                   .set("HSL Saturation", 120)
                                   .set("Key H Low", 0.2)
                                   .set("Key H High", 0.4)
                                   .set("Key S On", 0)
                                   .set("Key L On", 0)
                                   .set("Key Blur", 11)
                                   .set("Key Denoise", 50)
                                   .set("Key Mask Mode", 1.6),
                               half);
    EXPECT_EQ(s->hsl.hsl, 1);
    EXPECT_EQ(s->key.keyBlurRadius, 6);  // 5.5, halves away from zero
    EXPECT_EQ(s->key.keyDenoisePasses, 2);
    EXPECT_FLOAT_EQ(s->key.keyDenoiseEdge, 0.3f);
    EXPECT_EQ(s->key.maskMode, 2);
    // Blur and denoise need the neighbours of a pixel, so the mask has to be finished as a whole
    // image before it is used. That is why the plan asks for a separate pass here and for none
    // with default controls.
    EXPECT_TRUE(planFrame(*s, true).maskPass);
}

TEST(Settings, ColourWheels) {
    auto s = settingsFor(Controls().set("Highlights Wheel Level", 2).set("Midtones Wheel Level", 1));
    EXPECT_EQ(s->wheels.wheels, 1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(s->wheels.gainW[c], 1.5f);
        // Midtones level 1 gives an exponent of 2^-0.79, about 0.58. It is below 1 and therefore
        // brightens values between 0 and 1.
        EXPECT_FLOAT_EQ(s->wheels.gammaPow[c], std::exp2(-0.79f));
        EXPECT_EQ(s->wheels.lift[c], 0.0f);
    }
    // The tables sample the wheel formula over -0.25..2.0.
    for (int i : {0, 1000, 5120, kWheelTableN})
        EXPECT_EQ(s->wheels.wheelTable[1][i], wheelSlow(0, s->wheels.gammaPow[1], 1.5f, i * 2.25f / kWheelTableN - 0.25f)) << i;

    // A pure red shadows push: lift follows the hue minus its luma.
    s = settingsFor(Controls().set("Shadows Wheel X", 1));
    // Red 1 less the luma weight 0.2126 is 0.7874, and half of that, about 0.394, is the red lift.
    // Green starts from 0 and gets half of -0.2126, about -0.106. Subtracting the luma takes the
    // brightness out of the push.
    EXPECT_FLOAT_EQ(s->wheels.lift[0], 0.5f * (1 - 0.2126f));
    EXPECT_FLOAT_EQ(s->wheels.lift[1], 0.5f * -0.2126f);
    EXPECT_EQ(settingsFor(Controls().set("Shadows Wheel X", 1).set("Wheels On", 0))->wheels.wheels, 0);
}

TEST(Settings, HslThreeWheelsReplaceTheSingleWheel) {
    auto s = settingsFor(Controls().set("HSL Wheel Level", 1).set("HSL Contrast", 10));
    EXPECT_FLOAT_EQ(s->hsl.hslAdd[0], 0.17f);
    EXPECT_FLOAT_EQ(s->hsl.hslContrast, std::exp2(0.06f));
    // Contrast carries a saturation factor with it: 10 gives 1.0875, above 1, and -50 gives 0.85,
    // below 1.
    EXPECT_FLOAT_EQ(s->hsl.hslConSat, 1.08f + 0.0075f);
    EXPECT_FLOAT_EQ(settingsFor(Controls().set("HSL Contrast", -50))->hsl.hslConSat, 0.85f);

    // The single wheel's offset, 0.35 d + 0.18 d^2, in single precision: at X = 0.61 the red direction is
    // d = 0.61 (1 - 0.2126), and squaring d before scaling it rounds differently from scaling it twice.
    const float red = 0.61f * (1 - 0.2126f);
    // In numbers, red is 0.61 x 0.7874 = 0.4803 and the offset 0.1681 + 0.0415 = 0.2096. EXPECT_EQ
    // is used because the order of the float operations is the thing under test; a tolerance would
    // hide it.
    EXPECT_EQ(settingsFor(Controls().set("HSL Wheel X", 0.61))->hsl.hslAdd[0], 0.35f * red + 0.18f * (red * red));

    s = settingsFor(Controls()
                        .set("HSL Wheel Level", 1)
                        .set("HSL Three Wheels", 1)
                        .set("HSL Highlights Wheel Level", 0.4));
    // HSL Wheel Level is still 1 but adds nothing, because the three wheels take over from the
    // single one. A highlights level of 0.4 gives 1 + 0.25 x 0.4 = 1.1, the same slope by which
    // level 2 gives 1.5 on the main wheels.
    EXPECT_EQ(s->hsl.hsl3, 1);
    EXPECT_EQ(s->hsl.hslAdd[0], 0.0f);
    EXPECT_FLOAT_EQ(s->hsl.hslGainW[0], 1.1f);
}

TEST(Settings, RgbCurvesChannelFirstThenMaster) {
    // Identity curves leave the step off, whatever the checkboxes.
    EXPECT_EQ(settingsFor(Controls())->rgbCurves.rgbCurves, 0);

    const auto s = settingsFor(Controls()
                                   .set("Red Out 1", 1)
                                   .set("Red Out 2", 0)  // red inverted
                                   .set("Master Points", 3)
                                   .set("Master In 2", 0.5)
                                   .set("Master Out 2", 0.7)
                                   .set("Master In 3", 1)
                                   .set("Master Out 3", 1));
    ASSERT_EQ(s->rgbCurves.rgbCurves, 1);
    EXPECT_FLOAT_EQ(s->rgbCurves.curveTable[1][2048], 0.7f);   // green: Master alone
    EXPECT_FLOAT_EQ(s->rgbCurves.curveTable[0][0], 1.0f);      // red 0 -> 1 -> Master(1)
    EXPECT_FLOAT_EQ(s->rgbCurves.curveTable[0][4096], 0.0f);
    // The Master points rise, so the curve through them may not overshoot and dip: no entry may be
    // lower than the one before it.
    for (int i = 1; i <= kTableN; ++i) ASSERT_GE(s->rgbCurves.curveTable[1][i], s->rgbCurves.curveTable[1][i - 1]) << i;
    // curveTable8 is indexed by the 8-bit value itself and holds 8-bit results. Rounding to a
    // whole number is off by up to 0.5, and the limit of 0.6 leaves a little room for float error
    // on top.
    for (int k = 0; k < 256; ++k)
        ASSERT_NEAR(s->rgbCurves.curveTable8[2][k], readTable(s->rgbCurves.curveTable[2].data(), kTableN, k / 255.0f) * 255, 0.6) << k;
    EXPECT_EQ(s->rgbCurves.curveTable8[2][255], 255);
    EXPECT_EQ(s->rgbCurves.curveTable8[0][255], 0);
    EXPECT_EQ(settingsFor(Controls().set("Master Out 2", 0.9).set("Curves On", 0))->rgbCurves.rgbCurves, 0);
}

TEST(Settings, HueCurvesWrapAroundOrExtendFlat) {
    auto s = settingsFor(Controls()
                             .set("Hue vs Hue Points", 2)
                             .set("Hue vs Hue In 1", 0.75)
                             .set("Hue vs Hue Out 1", 0.3)
                             .set("Hue vs Hue In 2", 0.25)  // sorted by In
                             .set("Hue vs Hue Out 2", 0.8)
                             .set("Luma vs Sat Points", 2)
                             .set("Luma vs Sat In 1", 0.2)
                             .set("Luma vs Sat Out 1", 0.8)
                             .set("Luma vs Sat In 2", 0.8)
                             .set("Luma vs Sat Out 2", 0.3)
                             .set("Sat vs Sat Points", 1)
                             .set("Sat vs Sat Out 1", 0.65));
    EXPECT_EQ(s->hueCurves.hueCurves, 1);
    EXPECT_EQ(s->hueCurves.hcOn[1], 1);
    // Entry i stands for the position i / kHueCurveN on the axis, so a quarter of the table is the
    // point at 0.25 and three quarters the point at 0.75.
    const HueTable& hue = s->hueCurves.hueCurveTable[1];
    EXPECT_FLOAT_EQ(hue[kHueCurveN / 4], 0.8f);
    EXPECT_FLOAT_EQ(hue[kHueCurveN * 3 / 4], 0.3f);
    // The hue axis is a circle: red is reached from both ends half way between the two points.
    EXPECT_NEAR(hue[0], 0.55f, 1e-6);
    // Both points lie a quarter turn from red, so the value there is (0.8 + 0.3) / 2 = 0.55. First
    // and last entry stand for the same hue, and a difference between them would show as a seam in
    // reds.
    EXPECT_NEAR(hue[kHueCurveN], 0.55f, 1e-6);

    const HueTable& luma = s->hueCurves.hueCurveTable[3];
    // Luma is not a circle: below the first point at 0.2 the curve holds 0.8, and above the last
    // point at 0.8 it holds 0.3.
    EXPECT_EQ(luma[0], 0.8f);
    EXPECT_EQ(luma[kHueCurveN], 0.3f);

    // A single point leaves nothing to interpolate towards, so the curve is constant. Its level of
    // 0.65 is not the neutral 0.5, and so the curve counts as on.
    for (float v : s->hueCurves.hueCurveTable[4]) ASSERT_EQ(v, 0.65f);
    EXPECT_EQ(s->hueCurves.hcOn[4], 1);

    // An "On" box cleared or Curves off leaves the curve out.
    EXPECT_EQ(settingsFor(Controls().set("Sat vs Sat Points", 1).set("Sat vs Sat On", 0))->hueCurves.hueCurves, 0);
    EXPECT_EQ(settingsFor(Controls().set("Sat vs Sat Points", 1).set("Curves On", 0))->hueCurves.hueCurves, 0);
}

TEST(Settings, VignetteOutlineAndPlacement) {
    const auto s = settingsFor(Controls().set("Vignette Amount", -1).set("Vignette Roundness", 100));
    ASSERT_EQ(s->vignette.vignette, 1);
    // The ratio a is 0.5625. Lengths are in units of half the layer width, where the layer's half
    // axes are 1 and a; at Roundness 100 both extents are their mean, (1 + 0.5625) / 2 = 0.78125.
    const double a = 1080.0 / 1920.0;
    EXPECT_FLOAT_EQ(s->vignette.vAspect, static_cast<float>(a));
    EXPECT_FLOAT_EQ(s->vignette.vExtentX, s->vignette.vExtentY);  // a circle at roundness 100
    EXPECT_FLOAT_EQ(s->vignette.vExtentX, static_cast<float>((0.5 + 0.5 * a) * 1.0));
    // Pixel centres lie half a pixel in and the middle of a 1920 wide layer is at 960, so column 0
    // gets -959.5. Multiplied by vScale, 2 / 1920, this is just inside -1, the left edge.
    EXPECT_FLOAT_EQ(s->vignette.vOffX, 0.5f - 960);
    EXPECT_FLOAT_EQ(s->vignette.vScale, 2.0f / 1920);
    EXPECT_FLOAT_EQ(s->vignette.vTauV, static_cast<float>(216 / a));
    // The long constant is the square root of 2 less 1, so the feather comes to about 0.7071 and
    // vHalf to about 0.354.
    const double feather = 1.0 * 0.5 * (1 + 0.41421356237309515);
    EXPECT_FLOAT_EQ(s->vignette.vHalf, static_cast<float>(feather / 2));
    EXPECT_FLOAT_EQ(s->vignette.vK, 1.42f);
    EXPECT_EQ(s->vignette.vAmount, -1.0f);

    // Downsampled render of a placed area; a host without an input record uses the render size.
    HostGeometry half = fullResolution(3840, 2160);
    half.downsampleX = {1, 2};
    half.downsampleY = {1, 2};
    half.originX = 100;
    half.originY = 20;
    const auto placed = settingsFor(Controls().set("Vignette Amount", 1), half, 500, 400);
    // The centre is that of the layer in render pixels, 3840 / 2 / 2 = 960; the render size of 500
    // x 400 plays no part. Subtracting the origin gives column 100 the -959.5 that column 0 has
    // when nothing is shifted.
    EXPECT_FLOAT_EQ(placed->vignette.vOffX, 0.5f - 100 - 960);
    EXPECT_FLOAT_EQ(placed->vignette.vOffY, 0.5f - 20 - 540);
    // No layer size is set, so the render size takes its place. That size is already in render
    // pixels and may not be halved again by the factor 500 / 1000: the vertical centre is 270, not
    // 135.
    HostGeometry premiere;
    premiere.downsampleX = premiere.downsampleY = {500, 1000};
    const auto sized = settingsFor(Controls().set("Vignette Amount", 1), premiere, 960, 540);
    EXPECT_FLOAT_EQ(sized->vignette.vScale, 2.0f / 960);
    EXPECT_FLOAT_EQ(sized->vignette.vOffY, 0.5f - 270);
}

TEST(Settings, VignetteKeepShareHoldsItsEndValues) {
    // Amounts 5 and 7 share the value 0.245, so the curve stops at its last knot and is not
    // extended. The amounts 0.25 and -2.5 check values inside the range.
    const std::pair<double, float> cases[] = {{7, 0.245f}, {-7, 2.55f}, {5, 0.245f}, {0.25, 0.925f}, {-2.5, 1.88f}};
    for (const auto& [amount, keep] : cases)
        EXPECT_FLOAT_EQ(settingsFor(Controls().set("Vignette Amount", amount))->vignette.vK, keep) << amount;
}

TEST(Settings, RefillingAKeptObjectForgetsEarlierSteps) {
    auto s = settingsFor(Controls()
                             .set("Vignette Amount", 2)
                             .set("Sharpen", 40)
                             .set("Hue vs Sat Points", 1)
                             .set("Hue vs Sat Out 1", 0.2)
                             .set("Master Out 1", 0.2)
                             .set("Midtones", 30));
    EXPECT_EQ(s->vignette.vignette, 1);
    // Fills the same object again from default controls, as a caller that keeps its settings
    // would. softW[1] is the telling field: if only the entries up to the new radius of 0 were
    // written, it would still hold a weight from Sharpen 40.
    fillSettings(fullResolution(), Controls().values(), 1920, 1080, *s);
    buildTables(*s);
    for (const auto& [name, flag] : flagsOf(*s)) EXPECT_EQ(flag, 0) << name;
    EXPECT_EQ(s->midtones.midPow, 1.0f);
    EXPECT_EQ(s->sharpen.softR, 0);
    EXPECT_EQ(s->sharpen.softW[1], 0.0f);
}

}  // namespace
}  // namespace tolvar
