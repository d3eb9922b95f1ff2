// The card renders the picture the CPU renders: random frames and random grades, drawn from the control table,
// through the CPU driver and through the kernels on the software card, in 32-bit and 16-bit frames, single-pass
// and split, every section of the panel alone and together.
#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"
#include "lut/CubeReader.h"
#include "processor/FramePlan.h"
#include "tests/gpu/CardFrames.h"
#include "tests/processor/Grades.h"
#include "tests/processor/RandomGrades.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace tolvar;
using namespace cardframes;
using namespace testgrades;

namespace {

struct Difference {
    double worst = 0;  // largest difference of a 32-bit frame, relative to max(1, |cpu|)
    int worstCode = 0;
    std::string where;
};

// Float frames: within tolerance x max(1, |value|), and never more than one 8-bit code apart. 16-bit frames
// also carry the rounding of the store.
constexpr double kTolerance = 2.5e-4;

// The card raises to the Midtones power and evaluates the log view itself where the processor reads tables.
// They part most in the Midtones table's first interval, where v^0.66 bends far from the chord the table draws
// (6e-4 at v = 1e-4), and a later gain (wheels, vignette) can carry that further: still within one 8-bit code.
constexpr double kFirstIntervalTolerance = 1e-3;

double toleranceFor(const ProcessorSettings& settings) {
    const ColourSteps steps = planFrame(settings, true).colour;
    return steps.midtones || steps.log ? kFirstIntervalTolerance : kTolerance;
}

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
        compare(cpu, onCard, width, isHalf, seen, label, toleranceFor(*settings));
    }
    std::printf("32-bit frames: largest difference %.3g of max(1, |value|) (%s); largest 8-bit difference %d\n",
                seen.worst, seen.where.c_str(), seen.worstCode);
}

// Each section of the panel alone, so that a difference between an operation's card step and its CPU step
// shows under its own name rather than behind the others.
TEST(CardParity, EachSectionAloneMatchesTheCpu) {
    Card card;
    std::mt19937 random(20261217);
    Difference seen;
    const int width = 67, height = 9;
    for (const Section& section : sections()) {
        for (int round = 0; round < 4; ++round) {
            const bool isHalf = round % 2 == 1;
            const auto settings = testgrades::settingsFor(randomGrade(random, {&section}, false), width, height);
            std::vector<float> picture = randomPicture(width, height, random);
            if (isHalf) picture = throughHalf(picture);
            compare(renderedOnCpu(*settings, picture, width, height),
                    renderedOnCard(card, *settings, picture, width, height, isHalf), width, isHalf, seen,
                    section.name + " round " + std::to_string(round), toleranceFor(*settings));
        }
    }
    std::printf("sections alone: largest difference %.3g (%s)\n", seen.worst, seen.where.c_str());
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
        return videoToLight(at(std::clamp(x, 0, sourceWidth - 1), y, 2 - ch));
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
                d[ch] = sum - videoToLight(at(x, y, 2 - ch));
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
