// The vector steps against the scalar reference, on every vector unit this build carries that this processor
// has: random grades drawn from each panel section alone and from all together, over colours as pictures hold
// them and over the edges (0, -0, 1, just and far outside 0..1, NaN).
#include "processor/VectorSteps.h"
#include "tests/processor/RandomGrades.h"
#include "tests/processor/VectorUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace tolvar;

namespace {

// A step that raises to a power of its own per pixel may do so on the vector unit within this much.
constexpr double kRelativeTolerance = 1e-5;
constexpr double kAbsoluteTolerance = 1e-6;

constexpr float kEdges[] = {0.0f, -0.0f, 1.0f, 1e-7f, 0.999999f, 1.0000001f, -1e-6f, -0.3f, 1.7f, 40.0f, -25.0f,
                            std::numeric_limits<float>::quiet_NaN()};

// A run of colours: mostly within 0..1, one in eight with an edge value in a channel.
void drawRun(std::mt19937& random, ColourPlanes& colours) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> edge(0, static_cast<int>(std::size(kEdges)) - 1), eighth(0, 7);
    for (int i = 0; i < kPixelRun; ++i)
        for (int ch = 0; ch < 3; ++ch) colours[ch][i] = eighth(random) == 0 ? kEdges[edge(random)] : unit(random);
}

void drawDetails(std::mt19937& random, ColourPlanes& details) {
    std::uniform_real_distribution<float> spread(-0.2f, 0.2f);
    for (int i = 0; i < kPixelRun; ++i)
        for (int ch = 0; ch < 3; ++ch) details[ch][i] = spread(random);
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool close(float scalar, float vector) {
    if (std::isnan(scalar) || std::isnan(vector)) return std::isnan(scalar) && std::isnan(vector);
    if (std::isinf(scalar) || std::isinf(vector)) return scalar == vector;
    return std::fabs(static_cast<double>(vector) - scalar) <=
           kRelativeTolerance * std::fabs(static_cast<double>(scalar)) + kAbsoluteTolerance;
}

using testunits::onEveryVectorUnit;

struct Tally {
    long values = 0;
    long identical = 0;
};

// Whether the vector form's value keeps within the tolerance of the scalar one; tallies bit-for-bit ones.
bool matches(Tally& tally, float want, float got) {
    ++tally.values;
    tally.identical += sameBits(want, got) || (std::isnan(want) && std::isnan(got));
    return close(want, got);
}

// Runs of every length up to kPixelRun through both forms of the colour steps of these settings.
void compareColourSteps(const ProcessorSettings& settings, std::mt19937& random, const std::string& label,
                        Tally& tally) {
    const ColourSteps steps = planFrame(settings, true).colour;
    for (int count : {kPixelRun, 1, 7, 33}) {
        ColourPlanes colours, details;
        drawRun(random, colours);
        drawDetails(random, details);
        Rgb expected[kPixelRun], detailColours[kPixelRun];
        fromPlanes(colours, count, expected);
        fromPlanes(details, count, detailColours);
        runColourSteps(steps, expected, detailColours, count);
        onEveryVectorUnit([&](const std::string& unit) {
            ColourPlanes vector = colours;
            runColourStepsVector(steps, vector, details, count);
            for (int i = 0; i < count; ++i)
                for (int ch = 0; ch < 3; ++ch) {
                    const float want = expected[i][ch], got = vector[ch][i];
                    ASSERT_TRUE(matches(tally, want, got))
                        << label << " on " << unit << ", pixel " << i << " of " << count << ", channel " << ch
                        << ": input " << colours[ch][i] << ", scalar " << want << ", vector " << got;
                }
        });
    }
}

// Key weights as a run meets them: one in four 0, one in four 1, the others between.
void drawWeights(std::mt19937& random, float* m) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> quarter(0, 3);
    for (int i = 0; i < kPixelRun; ++i) {
        const int pick = quarter(random);
        m[i] = pick == 0 ? 0.0f : pick == 1 ? 1.0f : unit(random);
    }
}

// Runs of several lengths through both forms of the key weight (bit for bit) and of the steps after the key,
// and a row's vignette distances (bit for bit).
void compareFinishSteps(const ProcessorSettings& settings, std::mt19937& random, const std::string& label,
                        Tally& tally) {
    const FramePlan plan = planFrame(settings, true);
    std::uniform_real_distribution<float> column(0.0f, static_cast<float>(kVigGridColumnN)),
        row(0.0f, static_cast<float>(kVigGridRowN)), distance(-0.3f, 0.3f);
    for (int count : {kPixelRun, 1, 7, 33}) {
        ColourPlanes colours, details;
        drawRun(random, colours);
        drawDetails(random, details);
        alignas(64) float m[kPixelRun], vs[kPixelRun], columns[kPixelRun];
        drawWeights(random, m);
        for (int i = 0; i < kPixelRun; ++i) {
            vs[i] = i % 5 == 0 ? 0.0f : distance(random);
            columns[i] = i % 9 == 0 ? static_cast<float>(kVigGridColumnN) : column(random);
        }
        const float av = count == 7 ? static_cast<float>(kVigGridRowN) : row(random);
        Rgb expected[kPixelRun], detailColours[kPixelRun];
        fromPlanes(colours, count, expected);
        fromPlanes(details, count, detailColours);
        float weights[kPixelRun];
        for (int i = 0; i < count; ++i) weights[i] = keyWeight(plan, expected[i]);
        runFinishSteps(plan, expected, m, vs, detailColours, count);
        onEveryVectorUnit([&](const std::string& unit) {
            alignas(64) float vectorWeights[kPixelRun], distances[kPixelRun];
            keyWeightsVector(plan, colours, count, vectorWeights);
            if (plan.vignette) vignetteDistancesVector(*plan.vignette, columns, av, count, distances);
            ColourPlanes vector = colours;
            runFinishStepsVector(plan, vector, m, vs, details, count);
            for (int i = 0; i < count; ++i) {
                ASSERT_TRUE(sameBits(weights[i], vectorWeights[i]))
                    << label << " on " << unit << ", pixel " << i << ": colour " << colours[0][i] << " "
                    << colours[1][i] << " " << colours[2][i] << ", key weight " << weights[i] << " vs "
                    << vectorWeights[i];
                if (plan.vignette) {
                    ASSERT_TRUE(sameBits(vigTauAt(*plan.vignette, columns[i], av), distances[i]))
                        << label << " on " << unit << ", column " << columns[i] << ", row " << av;
                }
                for (int ch = 0; ch < 3; ++ch) {
                    const float want = expected[i][ch], got = vector[ch][i];
                    ASSERT_TRUE(matches(tally, want, got))
                        << label << " on " << unit << ", pixel " << i << " of " << count << ", channel " << ch
                        << ": input " << colours[ch][i] << ", weight " << m[i] << ", distance " << vs[i]
                        << ", scalar " << want << ", vector " << got;
                }
            }
        });
    }
}

}  // namespace

TEST(VectorSteps, KeyAndStepsAfterItGiveTheScalarColours) {
    std::mt19937 random(25);
    Tally tally;
    std::vector<const testgrades::Section*> every;
    for (const testgrades::Section& section : testgrades::sections()) every.push_back(&section);
    for (int round = 0; round < 60; ++round) {
        testgrades::Controls grade = testgrades::randomGrade(random, every, false);
        // Every few rounds the mask is shown, in each of its modes, or the key inverted.
        if (round % 4 == 1) grade.insert(grade.end(), {{"Key Show Mask", 1}, {"Key Mask Mode", static_cast<double>(round % 3)}});
        if (round % 5 == 2) grade.emplace_back("Key Invert", 1);
        auto settings = testgrades::settingsFor(grade);
        compareFinishSteps(*settings, random, "round " + std::to_string(round), tally);
        if (HasFatalFailure()) return;
    }
    std::printf("key and after: %ld of %ld values bit for bit\n", tally.identical, tally.values);
}

TEST(VectorSteps, ColoursNoWeightKeysComeThroughTheStepsAfterTheKeyWithTheScalarBits) {
    // Weights of 0 blend none of the HSL correction in: the vector form gives the scalar bits even where the
    // correction raises to a power, whether it works a vector out or leaves it alone (which it may not do
    // with a -0, which the blend can turn into +0).
    std::mt19937 random(35);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f), distance(-0.3f, 0.3f);
    std::vector<const testgrades::Section*> every;
    for (const testgrades::Section& section : testgrades::sections()) every.push_back(&section);
    int graded = 0;
    for (int round = 0; round < 40; ++round) {
        testgrades::Controls grade = testgrades::randomGrade(random, every, false);
        grade.emplace_back("HSL On", 1);
        auto settings = testgrades::settingsFor(grade);
        const FramePlan plan = planFrame(*settings, true);
        if (!plan.hsl) continue;
        ++graded;
        const int count = kPixelRun / 2;
        ColourPlanes colours, details;
        drawDetails(random, details);
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) colours[ch][i] = unit(random);
        if (round % 2 == 0) colours[1][count / 2 + 3] = -0.0f;
        alignas(64) float m[kPixelRun] = {}, vs[kPixelRun];
        for (float& v : vs) v = distance(random);
        Rgb expected[kPixelRun], detailColours[kPixelRun];
        fromPlanes(colours, count, expected);
        fromPlanes(details, count, detailColours);
        runFinishSteps(plan, expected, m, vs, detailColours, count);
        onEveryVectorUnit([&](const std::string& unitName) {
            ColourPlanes vector = colours;
            runFinishStepsVector(plan, vector, m, vs, details, count);
            for (int i = 0; i < count; ++i)
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_TRUE(sameBits(expected[i][ch], vector[ch][i]))
                        << "round " << round << " on " << unitName << ", pixel " << i << ", channel " << ch
                        << ": input " << colours[ch][i] << ", scalar " << expected[i][ch] << ", vector "
                        << vector[ch][i];
        });
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(graded, 20);
}

TEST(VectorSteps, EachSectionAloneGivesTheScalarColours) {
    std::mt19937 random(20261217);
    Tally tally;
    for (const testgrades::Section& section : testgrades::sections())
        for (int round = 0; round < 6; ++round) {
            auto settings = testgrades::settingsFor(testgrades::randomGrade(random, {&section}, false));
            if (round % 3 == 1) settings->inputLut.inputLut = testgrades::bendingLut(random);
            if (round % 3 == 2) settings->look.lookLut = testgrades::bendingLut(random);
            compareColourSteps(*settings, random, section.name + " round " + std::to_string(round), tally);
            if (HasFatalFailure()) return;
        }
    std::printf("sections alone: %ld of %ld values bit for bit\n", tally.identical, tally.values);
}

TEST(VectorSteps, RandomGradesGiveTheScalarColours) {
    std::mt19937 random(7);
    Tally tally;
    for (int round = 0; round < 40; ++round) {
        auto settings = testgrades::settingsFor(testgrades::randomGrade(random, false));
        if (round % 4 == 1) settings->inputLut.inputLut = testgrades::bendingLut(random);
        if (round % 4 == 3) settings->look.lookLut = testgrades::bendingLut(random);
        compareColourSteps(*settings, random, "round " + std::to_string(round), tally);
        if (HasFatalFailure()) return;
    }
    std::printf("random grades: %ld of %ld values bit for bit\n", tally.identical, tally.values);
}
