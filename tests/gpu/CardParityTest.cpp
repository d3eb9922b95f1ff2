// The card renders the picture the CPU renders: random frames and random grades through the CPU driver and
// through the kernels on the software card, in 32-bit and 16-bit frames, single-pass and split.
#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"
#include "lut/CubeReader.h"
#include "processor/FramePlan.h"
#include "tests/gpu/CardFrames.h"
#include "tests/processor/Grades.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>

using namespace tolvar;
using namespace cardframes;

namespace {

// Controls by section; a random grade turns on a random choice of sections and moves a few of their controls.
const std::vector<std::vector<std::string>>& sections() {
    static const std::vector<std::vector<std::string>> list = {
        {"Temperature", "Tint", "Basic Saturation", "Exposure", "Contrast", "Highlights", "Shadows", "Whites",
         "Blacks"},
        {"Midtones", "Log"},
        {"Intensity", "Faded Film", "Sharpen", "Vibrance", "Creative Saturation", "Tint Balance", "Shadow Tint X",
         "Shadow Tint Y", "Highlight Tint X", "Highlight Tint Y"},
        {"Shadows Wheel X", "Shadows Wheel Y", "Shadows Wheel Level", "Midtones Wheel X", "Midtones Wheel Y",
         "Midtones Wheel Level", "Highlights Wheel X", "Highlights Wheel Y", "Highlights Wheel Level"},
        {"Key H Low", "Key H High", "Key H Low Soft", "Key H High Soft", "Key S On", "Key S Low", "Key S High",
         "Key S Low Soft", "Key L Low", "Key L High", "Key L High Soft", "Key Invert", "Key Show Mask",
         "Key Mask Mode", "HSL Temperature", "HSL Tint", "HSL Contrast", "HSL Sharpen", "HSL Saturation",
         "HSL Wheel X", "HSL Wheel Y", "HSL Three Wheels", "HSL Shadows Wheel Level", "HSL Highlights Wheel X"},
        {"Vignette Amount", "Vignette Midpoint", "Vignette Roundness", "Vignette Feather"},
    };
    return list;
}

// Random control values; curves get a few random points. The key refinement is set apart, to choose
// between single-pass and split frames.
testgrades::Controls randomGrade(std::mt19937& random, bool split) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    testgrades::Controls grade;
    const auto& table = controlTable();
    const auto set = [&](const std::string& key, double value) {
        static std::deque<std::string> keys;  // keeps the names in place for the grade's pointers
        keys.push_back(key);
        grade.emplace_back(nullptr, value);
        grade.back().first = keys.back().c_str();
    };
    for (const auto& section : sections()) {
        if (unit(random) < 0.4) continue;
        for (const std::string& key : section) {
            if (unit(random) < 0.5) continue;
            const ControlRecord& record = table[static_cast<size_t>(findControl(key) - 1)];
            double value = record.minimum + (record.maximum - record.minimum) * unit(random);
            if (record.kind != ControlKind::Slider) value = unit(random) < 0.5 ? 0 : 1;
            if (record.precision == 0) value = std::round(value);
            set(key, value);
        }
    }
    if (unit(random) < 0.5) {
        const char* const words[] = {"Master", "Red", "Hue vs Sat", "Hue vs Hue", "Hue vs Luma", "Luma vs Sat",
                                     "Sat vs Sat"};
        const std::string word = words[static_cast<int>(unit(random) * 7) % 7];
        const int points = 2 + static_cast<int>(unit(random) * 3);
        set(word + " Points", points);
        for (int k = 1; k <= points; ++k) {
            set(word + " In " + std::to_string(k), (k - 1 + 0.8 * unit(random)) / points);
            set(word + " Out " + std::to_string(k), unit(random));
        }
    }
    if (split) {
        set("HSL On", 1);
        set("HSL Saturation", 150);
        set("Key Denoise", std::round(100 * unit(random)));
        set("Key Blur", std::round(6 * unit(random)));
    } else {
        set("Key Denoise", 0);
        set("Key Blur", 0);
    }
    return grade;
}

// A small LUT with a 1D part and a 3D part that bend colours clearly.
std::shared_ptr<const Lut> bendingLut(std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string text = "LUT_1D_SIZE 4\nLUT_3D_SIZE 3\n";
    for (int i = 0; i < 4; ++i) {
        const double v = i / 3.0;
        text += std::to_string(v * v) + " " + std::to_string(v) + " " + std::to_string(std::sqrt(v)) + "\n";
    }
    for (int b = 0; b < 3; ++b)
        for (int g = 0; g < 3; ++g)
            for (int r = 0; r < 3; ++r)
                text += std::to_string(r / 2.0 * 0.9 + 0.1 * unit(random)) + " " +
                        std::to_string(g / 2.0 * 0.8 + 0.2 * unit(random)) + " " +
                        std::to_string(b / 2.0 * 0.95 + 0.05 * unit(random)) + "\n";
    return parseCube(text);
}

struct Difference {
    double worst = 0;  // largest difference of a 32-bit frame, relative to max(1, |cpu|)
    int worstCode = 0;
    std::string where;
};

// Float frames: within tolerance x max(1, |value|), and never more than one 8-bit code apart. 16-bit frames
// also carry the rounding of the store.
constexpr double kTolerance = 2.5e-4;

void compare(const std::vector<float>& cpu, const std::vector<float>& card, int width, bool isHalf,
             Difference& seen, const std::string& label, double tolerance = kTolerance) {
    ASSERT_EQ(cpu.size(), card.size()) << label;
    for (size_t i = 0; i < cpu.size(); ++i) {
        const float expected = isHalf ? static_cast<float>(static_cast<_Float16>(cpu[i])) : cpu[i];
        if (std::isnan(expected) && std::isnan(card[i])) continue;
        const double scale = std::max(1.0, std::fabs(static_cast<double>(cpu[i])));
        const double halfStep = isHalf ? std::fabs(static_cast<double>(cpu[i])) / 2048 + 1e-7 : 0.0;
        const double difference = std::fabs(static_cast<double>(card[i]) - expected) / scale;
        const int codes = std::abs(code8(card[i]) - code8(expected));
        if (!isHalf && difference > seen.worst) {
            seen.worst = difference;
            char text[160];
            std::snprintf(text, sizeof text, "%s, pixel %zu channel %zu: cpu %.7g card %.7g", label.c_str(),
                          i / 4 % static_cast<size_t>(width), i % 4, cpu[i], card[i]);
            seen.where = text;
        }
        seen.worstCode = std::max(seen.worstCode, codes);
        EXPECT_LE(std::fabs(static_cast<double>(card[i]) - expected), tolerance * scale + halfStep)
            << label << " at value " << i << ": cpu " << cpu[i] << " card " << card[i];
        EXPECT_LE(codes, 1) << label << " at value " << i;
    }
}

TEST(CardParity, RandomFramesAndGradesMatchTheCpu) {
    Card card;
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> widths(1, 300), heights(1, 24);
    Difference seen;
    for (int round = 0; round < 24; ++round) {
        const bool split = round % 3 == 2;
        const bool isHalf = round % 2 == 1;
        // Odd sizes, narrower than a soft group, a row or a column alone, and wider than one group.
        const int width = round == 0 ? 1 : round == 1 ? 257 : widths(random) | 1;
        const int height = round == 2 ? 1 : heights(random);
        const testgrades::Controls grade = randomGrade(random, split);
        auto settings = testgrades::settingsFor(grade, width, height);
        if (round % 4 == 1) settings->inputLut.inputLut = bendingLut(random);
        if (round % 4 == 3) settings->look.lookLut = bendingLut(random);
        EXPECT_EQ(planFrame(*settings, true).maskPass, split && settings->hsl.hsl && !settings->key.keyAll &&
                                               (settings->key.keyBlurRadius > 0 || settings->key.keyDenoisePasses > 0));

        std::vector<float> picture = randomPicture(width, height, random);
        if (isHalf) picture = throughHalf(picture);
        const std::vector<float> cpu = renderedOnCpu(*settings, picture, width, height);
        const std::vector<float> onCard = renderedOnCard(card, *settings, picture, width, height, isHalf);
        const std::string label = "round " + std::to_string(round) + (isHalf ? " (16-bit)" : " (32-bit)") +
                                  (planFrame(*settings, true).maskPass ? " split" : " single") + " " + std::to_string(width) + "x" +
                                  std::to_string(height);
        compare(cpu, onCard, width, isHalf, seen, label);
    }
    std::printf("32-bit frames: largest difference %.3g of max(1, |value|) (%s); largest 8-bit difference %d\n",
                seen.worst, seen.where.c_str(), seen.worstCode);
}

TEST(CardParity, EverySectionAtWorkInBothFrameKinds) {
    Card card;
    std::mt19937 random(7);
    Difference seen;
    for (const bool isHalf : {false, true}) {
        auto settings = testgrades::settingsFor(testgrades::everySection(), 123, 45);
        settings->inputLut.inputLut = bendingLut(random);
        settings->look.lookLut = bendingLut(random);
        ASSERT_TRUE(planFrame(*settings, true).maskPass && settings->sharpen.detail && settings->vignette.vignette);
        std::vector<float> picture = randomPicture(123, 45, random);
        if (isHalf) picture = throughHalf(picture);
        compare(renderedOnCpu(*settings, picture, 123, 45), renderedOnCard(card, *settings, picture, 123, 45, isHalf),
                123, isHalf, seen, isHalf ? "every section, 16-bit" : "every section, 32-bit");
    }
    std::printf("32-bit frame: largest difference %.3g (%s)\n", seen.worst, seen.where.c_str());
}

TEST(CardParity, EverySectionOffReturnsEachPixel) {
    Card card;
    std::mt19937 random(3);
    const auto settings = testgrades::settingsFor({}, 40, 7);
    const std::vector<float> picture = randomPicture(40, 7, random);
    const std::vector<float> onCard = renderedOnCard(card, *settings, picture, 40, 7, false);
    ASSERT_EQ(onCard.size(), picture.size());
    EXPECT_EQ(std::memcmp(onCard.data(), picture.data(), picture.size() * sizeof(float)), 0);
}

TEST(CardParity, NearBlackThroughMidtonesAndLog) {
    // The card raises to the Midtones power and evaluates the log view itself where the processor reads
    // tables. They part most in the Midtones table's first interval, where v^0.66 bends far from the chord the
    // table draws (6e-4 at v = 1e-4): still within one 8-bit code.
    constexpr double kFirstIntervalTolerance = 1e-3;
    Card card;
    const int width = 64, height = 3;
    std::vector<float> picture(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<float>(i % 97) * 0.0001f;
    Difference seen;
    for (const testgrades::Controls& grade : {testgrades::Controls{{"Midtones", 100}},
                                              testgrades::Controls{{"Midtones", -100}},
                                              testgrades::Controls{{"Log", 100}}}) {
        const auto settings = testgrades::settingsFor(grade, width, height);
        compare(renderedOnCpu(*settings, picture, width, height),
                renderedOnCard(card, *settings, picture, width, height, false), width, false, seen, grade[0].first,
                kFirstIntervalTolerance);
    }
    std::printf("near black: largest difference %.3g (%s)\n", seen.worst, seen.where.c_str());
}

// Output wider than the source: the blur's down half reads the last source column for every column beyond
// it. The CPU side is the stages with the blur computed here over the source's own columns.
TEST(CardParity, OutputWiderThanTheSharpenSource) {
    Card card;
    std::mt19937 random(11);
    const int width = 40, height = 9, sourceWidth = 30;
    const auto settings = testgrades::settingsFor({{"Sharpen", 60}, {"Exposure", 0.4}}, width, height);
    const ProcessorSettings& s = *settings;
    ASSERT_TRUE(s.sharpen.detail && s.sharpen.softR > 0);
    const std::vector<float> picture = randomPicture(width, height, random);
    const auto at = [&](int x, int y, int channel) { return picture[(static_cast<size_t>(y) * width + x) * 4 + channel]; };
    const auto light = [&](int x, int y, int ch) {  // red, green, blue of a source column, in light
        return vigLin(at(std::clamp(x, 0, sourceWidth - 1), y, 2 - ch));
    };
    std::vector<float> expected(picture.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgb d;
            for (int ch = 0; ch < 3; ++ch) {
                float sum = 0;
                for (int k = -s.sharpen.softR; k <= s.sharpen.softR; ++k) {
                    const int row = std::clamp(y + k, 0, height - 1);
                    const int column = std::min(x, sourceWidth - 1);
                    float across = s.sharpen.softW[0] * light(column, row, ch);
                    for (int j = 1; j <= s.sharpen.softR; ++j)
                        across += s.sharpen.softW[j] * (light(column - j, row, ch) + light(column + j, row, ch));
                    sum += s.sharpen.softW[k < 0 ? -k : k] * across;
                }
                d[ch] = sum - vigLin(at(x, y, 2 - ch));
            }
            const Rgb c = test::throughFinishSteps(s, test::throughColourSteps(s, Rgb{at(x, y, 2), at(x, y, 1), at(x, y, 0)}, d), 1, 0, d);
            float* out = &expected[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = at(x, y, 3);
        }

    const BufferRef source = frameBuffer(card, picture, false);
    const BufferRef destination = frameBuffer(card, std::vector<float>(picture.size()), false);
    const CardFrameShape shape{width, height, sourceWidth, height, width, width, false};
    ASSERT_TRUE(renderOnCard(card.device, card.queue.get(), s, source, destination, shape, true));
    Difference seen;
    compare(expected, framePixels(*destination, picture.size(), false), width, false, seen, "wider output");
}

}  // namespace
