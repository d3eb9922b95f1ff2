/*
 * Exercises the editing layer from plain arithmetic up to stored controls: hue wrapping, decimal
 * rounding and colour readings first, then key ranges and curve points written to and read from a
 * host-style parameter list. HostParams runs paramsSetup before each test that uses it, so those
 * tests start from the default values in a list of their own. Tests plant values straight into the
 * list or through the editing functions, then read them back by key. The number findControl
 * returns doubles as the position in that list.
 */
#include "controls/ControlEditing.h"
#include "controls/ControlLookup.h"
#include "host/HostCommands.h"
#include "processor/Curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace tolvar;

namespace {

// The parameter list PARAMS_SETUP builds, held the way a host holds it.
struct HostParams : ::testing::Test {
    // defs owns the definitions and pointers holds addresses into it, so defs must not grow once
    // SetUp is done: a reallocation would leave the whole pointer list dangling.
    std::vector<PF_ParamDef> defs;
    std::vector<PF_ParamDef*> pointers;

    void SetUp() override {
        // A zeroed entry fills place 0, where a host keeps the input layer. The first added
        // control therefore lands at 1, which is the index findControl gives for it.
        PF_ParamDef layer;
        std::memset(&layer, 0, sizeof layer);
        defs.push_back(layer);
        PF_InData in{};
        PF_OutData out{};
        // The callback must convert to a plain function pointer and so can capture nothing; the
        // address of the vector travels through effect_ref instead.
        in.effect_ref = &defs;
        in.inter.add_param = [](PF_ProgPtr ref, A_long, PF_ParamDef* def) -> PF_Err {
            static_cast<std::vector<PF_ParamDef>*>(ref)->push_back(*def);
            return PF_Err_NONE;
        };
        ASSERT_EQ(paramsSetup(&in, &out), 0);
        // Addresses are taken only after the last push_back, since growth moves the elements.
        for (auto& def : defs) pointers.push_back(&def);
    }

    PF_ParamDef** params() { return pointers.data(); }
    int at(const char* key) { return findControl(key); }
    double value(const char* key) { return controlValue(params(), at(key)); }
    // Bypasses setControlValue, so out-of-range numbers can be planted and change_flags stays as
    // it was. It writes the slider field, so the key has to name an existing slider.
    void set(const char* key, double x) { defs[at(key)].u.fs_d.value = x; }
};

}  // namespace

TEST(WrapSigned, TakesTheNearestWayRound) {
    // Results lie in [-0.5, 0.5): exactly half a turn comes back as -0.5, and 3.9 loses four whole
    // turns to give -0.1.
    const std::pair<double, double> cases[] = {
        {0.0, 0.0}, {0.2, 0.2}, {0.5, -0.5}, {0.7, -0.3}, {-0.3, -0.3}, {-0.7, 0.3}, {1.2, 0.2}, {-1.2, -0.2}, {3.9, -0.1},
    };
    for (const auto& [d, wrapped] : cases) {
        EXPECT_NEAR(wrapSigned(d), wrapped, 1e-12) << d;
        EXPECT_GE(wrapSigned(d), -0.5) << d;
        EXPECT_LT(wrapSigned(d), 0.5) << d;
    }
}

TEST(Decimals, RoundHalvesAwayFromZero) {
    // 0.0125 is 12.5 thousandths and goes to 13; the negative goes to -13, not -12. With four
    // decimals, 0.00005 is half a step and becomes a whole one.
    const std::pair<double, double> three[] = {{0.0125, 0.013}, {-0.0125, -0.013}, {0.98431, 0.984},
                                               {0.5844, 0.584}, {0.0, 0.0},          {1.0, 1.0}};
    for (const auto& [v, rounded] : three) EXPECT_DOUBLE_EQ(dec3(v), rounded) << v;
    EXPECT_DOUBLE_EQ(dec4(0.43196), 0.432);
    EXPECT_DOUBLE_EQ(dec4(0.00005), 0.0001);
    EXPECT_DOUBLE_EQ(dec4(-0.00005), -0.0001);
}

TEST(ReadColor, HueSaturationLumaAndTheirTies) {
    struct Case {
        PF_Pixel pixel;
        double hue, saturation, luma;
    };
    // Pixels are written alpha first, so {255, 255, 0, 0} is opaque red. For {255, 255, 0, 153}
    // green minus blue is -0.6, a sixth of that is -0.1, and a full turn is added to give 0.9.
    // Saturation is largest minus smallest over 255, not over the largest: 191 and 64 give 127 /
    // 255.
    const Case cases[] = {
        {{255, 255, 0, 0}, 0.0, 1.0, 0.2126},
        {{255, 0, 255, 0}, 1.0 / 3, 1.0, 0.7152},
        {{255, 0, 0, 255}, 2.0 / 3, 1.0, 0.0722},
        {{255, 255, 255, 0}, 1.0 / 6, 1.0, 0.9278},  // red wins the tie for the largest
        {{255, 0, 255, 255}, 0.5, 1.0, 0.7874},      // green wins over blue
        {{255, 255, 0, 153}, 0.9, 1.0, 0.2126 + 0.0722 * 0.6},
        {{0, 128, 128, 128}, 0.0, 0.0, 128.0 / 255},  // alpha ignored, grey has no hue
        {{255, 191, 64, 64}, 0.0, 127.0 / 255, (0.2126 * 191 + 0.7152 * 64 + 0.0722 * 64) / 255},
    };
    for (const auto& c : cases) {
        const ColorReading r = readColor(c.pixel);
        EXPECT_NEAR(r.hue, c.hue, 1e-12) << int(c.pixel.red) << "," << int(c.pixel.green) << "," << int(c.pixel.blue);
        EXPECT_NEAR(r.saturation, c.saturation, 1e-12) << int(c.pixel.red);
        EXPECT_NEAR(r.luma, c.luma, 1e-12) << int(c.pixel.red);
    }
    // Light hue: raising to 2.4 pulls a warm orange towards red.
    const ColorReading orange = readColor({255, 255, 128, 0});
    // Plain hue is (128 / 255) / 6, about 0.084; after the power it is about 0.032.
    EXPECT_NEAR(orange.hueInLight, std::pow(128.0 / 255, 2.4) / 6, 1e-12);
    EXPECT_LT(orange.hueInLight, orange.hue);
    // Box saturation: 1.035 times the distance of red and blue from luma, at most 1.
    const ColorReading grey = readColor({255, 90, 90, 90});
    EXPECT_NEAR(grey.boxSaturation, 0.0, 1e-12);
    // Magenta has luma 0.2848, leaving red and blue 0.7152 away from it, enough to reach the cap.
    // The capped result is exactly 1, so no tolerance is needed.
    EXPECT_EQ(readColor({255, 255, 0, 255}).boxSaturation, 1.0);
}

TEST_F(HostParams, SetControlValueMarksOnlyRealChanges) {
    const int exposure = at("Exposure");
    // Writing back the value already held must leave the flag clear, or the host would be told of
    // an edit that changed nothing.
    setControlValue(params(), exposure, defs[exposure].u.fs_d.value);
    EXPECT_EQ(defs[exposure].change_flags, 0);
    setControlValue(params(), exposure, 1.25);
    EXPECT_EQ(defs[exposure].u.fs_d.value, 1.25);
    EXPECT_EQ(defs[exposure].change_flags, PF_ChangeFlag_CHANGED_VALUE);

    const int mask = at("Key Mask");
    // A popup stores a whole entry number counted from 1, so 2.6 is rounded to 3 and not cut to 2.
    setControlValue(params(), mask, 2.6);
    EXPECT_EQ(defs[mask].u.pd.value, 3);
    const int invert = at("Key Invert");
    // A checkbox takes any nonzero number as on: 0.25 becomes 1, where rounding would have made it
    // 0.
    setControlValue(params(), invert, 0.25);
    EXPECT_EQ(defs[invert].u.bd.value, 1);
    EXPECT_EQ(controlValue(params(), invert), 1.0);

    // A slider keeps not-a-number as given, so code that reads sliders has to cope with it.
    setControlValue(params(), exposure, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(controlValue(params(), exposure)));

    // Colours, buttons and missing controls hold no number and take none.
    const int swatch = at("Key Set Color");
    setControlValue(params(), swatch, 1.0);
    EXPECT_EQ(defs[swatch].change_flags, 0);
    EXPECT_EQ(controlValue(params(), swatch), 0.0);
    // 0 is the layer and 450 is one past the last of the 449 controls. A pointer list carries no
    // length, so the index has to be judged against the table before the list is touched.
    for (int index : {0, -3, 450, 9999}) {
        EXPECT_EQ(controlValue(params(), index), 0.0) << index;
        setControlValue(params(), index, 1.0);
    }
    EXPECT_EQ(controlValue(nullptr, exposure), 0.0);
    // A gap in the list reads as 0, just as a null list does. This comes last because it spoils
    // the fixture's list for this test.
    pointers[exposure] = nullptr;
    EXPECT_EQ(controlValue(params(), exposure), 0.0);
}

TEST_F(HostParams, KeyRangesReadBackThroughHueZero) {
    set("Key H Low", 0.9);
    set("Key H High", 0.1);
    set("Key H Low Soft", 0.02);
    set("Key H High Soft", 0.05);
    // Low above High means the hue range runs through 0: from 0.9 up to 1.1 is 0.2 wide, so the
    // half width is 0.1 and the centre 1.0 wraps to 0. The two soft values, 0.02 and 0.05, are
    // read as the single number 0.05. The range is on because its checkbox defaults to 1.
    const KeyRange hue = readKeyRange(params(), KeyHue);
    EXPECT_NEAR(hue.centre, 0.0, 1e-12);
    EXPECT_NEAR(hue.halfWidth, 0.1, 1e-12);
    EXPECT_EQ(hue.softness, 0.05);
    EXPECT_TRUE(hue.on);

    set("Key S Low", 0.0);
    set("Key S High", 1.0);
    // Saturation is a straight scale, so 0 to 1 is its full width, not one point met twice as on
    // the hue circle.
    const KeyRange all = readKeyRange(params(), KeySaturation);
    EXPECT_EQ(all.centre, 0.5);
    EXPECT_EQ(all.halfWidth, 0.5);

    set("Key L Low", 0.7);
    set("Key L High", 0.3);  // inverted: no width
    // Luma does not wrap either, so Low above High is an empty range here, unlike hue.
    EXPECT_EQ(readKeyRange(params(), KeyLuma).halfWidth, 0.0);
}

TEST_F(HostParams, SetKeyRangeKeepsWithinLimits) {
    struct Case {
        const char* why;
        int channel;
        double centre, halfWidth, softness;
        double low, high, soft;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three traces: centre 1.4 is first held at 1, so Low is 0.9 and High, 1.1, is cut to 1; hue
    // 0.02 less 0.05 is -0.03, which wraps to 0.97; luma 0.12345 less 0.1 is 0.02345, stored as
    // 0.023.
    const Case cases[] = {
        {"half width 0.7 opens the whole range", KeySaturation, 0.3, 0.7, 0.0, 0.0, 1.0, 0.0},
        {"softness 0.8 is held at 0.5", KeyLuma, 0.5, 0.1, 0.8, 0.4, 0.6, 0.5},
        {"ends clamp at 0 and 1", KeyLuma, 0.9, 0.2, 0.1, 0.7, 1.0, 0.1},
        {"centre beyond 1 clamps first", KeySaturation, 1.4, 0.1, 0.0, 0.9, 1.0, 0.0},
        {"a hue range wraps through 0", KeyHue, 0.02, 0.05, 0.0, 0.97, 0.07, 0.0},
        {"a hue centre wraps", KeyHue, 1.25, 0.05, 0.0, 0.2, 0.3, 0.0},
        {"no width: High equals Low", KeyHue, 0.999, 0.0, 0.0, 0.999, 0.999, 0.0},
        {"not-a-number width and softness count as 0", KeyLuma, 0.25, nan, nan, 0.25, 0.25, 0.0},
        {"negative width counts as 0", KeySaturation, 0.25, -0.3, -1.0, 0.25, 0.25, 0.0},
        {"three decimals", KeyLuma, 0.12345, 0.1, 0.01234, 0.023, 0.223, 0.012},
    };
    // Indexed by channel, so the order has to match the values of KeyHue, KeySaturation and
    // KeyLuma.
    const char* letters[] = {"H", "S", "L"};
    for (const auto& c : cases) {
        // The cases share one list with no reset between them, so a field left unwritten would
        // show up as a leftover from an earlier case. The one softness goes to both sides.
        setKeyRange(params(), c.channel, c.centre, c.halfWidth, c.softness);
        const std::string prefix = std::string("Key ") + letters[c.channel] + " ";
        EXPECT_NEAR(value((prefix + "Low").c_str()), c.low, 1e-12) << c.why;
        EXPECT_NEAR(value((prefix + "High").c_str()), c.high, 1e-12) << c.why;
        EXPECT_NEAR(value((prefix + "Low Soft").c_str()), c.soft, 1e-12) << c.why;
        EXPECT_NEAR(value((prefix + "High Soft").c_str()), c.soft, 1e-12) << c.why;
    }
}

TEST_F(HostParams, HueCurvePointsRoundTripHalfATurnShifted) {
    const CurvePoints written = {{0.0, 0.25}, {0.3, 0.75}, {0.6, 1.0}};
    // Stored x is half a turn on: 0.0 becomes 0.5, 0.3 becomes 0.8, and 0.6 becomes 1.1, which
    // wraps to 0.1. The points keep their written order in storage; point 4, which is unused,
    // rests at 0 and 0.5.
    writeHueCurvePoints(params(), 1, written);
    EXPECT_EQ(value("Hue vs Hue Points"), 3);
    EXPECT_NEAR(value("Hue vs Hue In 1"), 0.5, 1e-12);
    EXPECT_NEAR(value("Hue vs Hue In 2"), 0.8, 1e-12);
    EXPECT_NEAR(value("Hue vs Hue In 3"), 0.1, 1e-12);
    EXPECT_EQ(value("Hue vs Hue In 4"), 0.0);
    EXPECT_EQ(value("Hue vs Hue Out 4"), 0.5);
    const CurvePoints read = readHueCurvePoints(params(), 1);
    ASSERT_EQ(read.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(read[i].x, written[i].x, 1e-12) << i;
        EXPECT_EQ(read[i].y, written[i].y) << i;
    }
    // Luma vs Sat keeps x as stored; points are clamped, sorted stably and limited to 16.
    set("Luma vs Sat Points", 40.0);
    set("Luma vs Sat In 1", 1.5);
    set("Luma vs Sat Out 1", -2.0);
    // The count 40 is held at 16. Point 1 clamps to (1, 0) and sorts behind the other fifteen,
    // which still have their defaults of 0 and 0.5.
    const CurvePoints luma = readHueCurvePoints(params(), 3);
    ASSERT_EQ(luma.size(), 16u);
    EXPECT_EQ(luma.back().x, 1.0);
    EXPECT_EQ(luma.back().y, 0.0);
    EXPECT_EQ(luma.front().y, 0.5);
    set("Luma vs Sat Points", 0.4);
    // A count of 0.4 amounts to no points, and an empty list is a valid answer for these curves.
    EXPECT_TRUE(readHueCurvePoints(params(), 3).empty());
}

TEST_F(HostParams, RgbCurvePointsAreCleanedOnReadAndRestAtOneWhenWritten) {
    const CurvePoints defaults = readRgbCurvePoints(params(), 2);
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_EQ(defaults[0].x, 0.0);
    EXPECT_EQ(defaults[1].x, 1.0);
    EXPECT_EQ(defaults[1].y, 1.0);

    // The third x, 0.3, lies behind the second, 0.4. It is stored as given; reading raises it to
    // 0.4 and keeps its y of 0.6, so the points are never reordered. Unused points rest at 1, 1.
    writeRgbCurvePoints(params(), 1, {{0.0, 0.1}, {0.4, 0.512345}, {0.3, 0.6}, {1.0, 1.0}});
    EXPECT_EQ(value("Red Points"), 4);
    EXPECT_NEAR(value("Red Out 2"), 0.5123, 1e-12);
    EXPECT_EQ(value("Red In 5"), 1.0);
    EXPECT_EQ(value("Red Out 16"), 1.0);
    const CurvePoints red = readRgbCurvePoints(params(), 1);
    ASSERT_EQ(red.size(), 4u);
    EXPECT_EQ(red[2].x, 0.4);  // x never falls back
    EXPECT_EQ(red[2].y, 0.6);

    set("Blue Points", 1.0);  // fewer than two points still reads two
    EXPECT_EQ(readRgbCurvePoints(params(), 3).size(), 2u);
    set("Blue Points", std::numeric_limits<double>::quiet_NaN());
    // A count that is not a number also falls back to two points, the fewest an RGB curve can
    // have.
    EXPECT_EQ(readRgbCurvePoints(params(), 3).size(), 2u);
}

TEST_F(HostParams, SampleHueCurveReadsTheStoredPoints) {
    writeHueCurvePoints(params(), 4, {{0.2, 0.3}, {0.8, 0.7}});
    // 1001 samples include both ends, so sample 500 stands at x = 0.5, midway between the two
    // points. Before the first point and after the last the curve stays level.
    const std::vector<float> samples = sampleHueCurve(readHueCurvePoints(params(), 4), 4, 1001);
    ASSERT_EQ(samples.size(), 1001u);
    EXPECT_FLOAT_EQ(samples[0], 0.3f);
    EXPECT_FLOAT_EQ(samples[500], 0.5f);
    EXPECT_FLOAT_EQ(samples[1000], 0.7f);
    // With no stored points the curve is flat at 0.5.
    EXPECT_EQ(sampleHueCurve(readHueCurvePoints(params(), 0), 0, 4), (std::vector<float>(4, 0.5f)));
}
