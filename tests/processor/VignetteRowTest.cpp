// The vignette over blocks of 8-bit pixels whose colours come from the colour cache: the byte read from a
// light's bucket against the transfer and the rounding rule at every float of 0..1, and whole blocks against
// the scalar vignette on every vector unit this processor has.
#include "processor/ops/VignetteRow.h"
#include "tests/processor/Grades.h"
#include "tests/processor/VectorUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tolvar {
namespace {

TEST(VignetteRow, EveryLightLeavesAsTheTransferAndTheRoundingRuleGiveIt) {
    // Every float from +0 up to 1, on several threads.
    constexpr uint32_t kOne = std::bit_cast<uint32_t>(1.0f);
    const uint32_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::atomic<long> wrong{0};
    std::atomic<uint32_t> firstWrong{kOne + 1};
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            long mine = 0;
            for (uint32_t bits = t; bits <= kOne; bits += threads) {
                const float l = std::bit_cast<float>(bits);
                if (lightByte(l) == videoByte(lightToVideo(l))) continue;
                if (mine++ == 0) firstWrong.store(std::min(firstWrong.load(), bits));
            }
            wrong += mine;
        });
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(wrong.load(), 0) << "first at " << std::bit_cast<float>(firstWrong.load());
    // Outside 0..1 the transfer itself answers.
    for (const float l : {-0.0f, -1e-30f, -0.5f, -7.0f, 1.0000001f, 1.5f, 300.0f,
                          std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(lightByte(l), videoByte(lightToVideo(l))) << l;
}

uint32_t packed(const Rgb& c) {
    return uint32_t{videoByte(c[0])} << 16 | uint32_t{videoByte(c[1])} << 8 | videoByte(c[2]);
}

// Blocks of colours as the steps before the vignette leave them (edges among them: outside 0..1, -0, NaN) at
// places across the whole frame, inside the outline, in the feather and beyond it: each pixel has the bytes the
// scalar vignette and the rounding rule give it, its alpha stays, and nothing past the block is written.
TEST(VignetteRow, BlocksGiveTheBytesOfTheScalarVignette) {
    // Frames narrower than the grid, whose vectors of columns spread over more grid cells than a vector holds,
    // and wider ones, whose columns lie within one vector's width of the grid.
    struct Frame {
        int width, height;
    };
    constexpr Frame kFrames[] = {{300, 170}, {1920, 1080}};
    const testgrades::Controls grades[] = {
        {{"Vignette Amount", -1}, {"Vignette Feather", 60}},
        {{"Vignette Amount", 2.5}, {"Vignette Feather", 20}, {"Vignette Roundness", -70}},
        {{"Vignette Amount", -5}, {"Vignette Feather", 100}, {"Vignette Midpoint", -40}},
    };
    constexpr float kEdges[] = {0.0f, -0.0f, 1.0f, 1e-7f, 0.999999f, 1.0000001f, -1e-6f, -0.3f, 1.7f, 40.0f,
                                std::numeric_limits<float>::quiet_NaN()};
    constexpr ChannelOrder kOrders[] = {kRgbaOrder, kArgbOrder, kBgraOrder};
    testunits::onEveryVectorUnit([&](const std::string& unit) {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> unitValue(0.0f, 1.0f);
        std::uniform_int_distribution<int> edge(0, static_cast<int>(std::size(kEdges)) - 1), eighth(0, 7);
        std::uniform_int_distribution<int> anyByte(0, 255);
        for (const auto& [width, height] : kFrames) {
            for (const testgrades::Controls& grade : grades) {
                std::uniform_int_distribution<int> row(0, height - 1), column(0, width - kPixelRun);
                const auto settings = testgrades::settingsFor(grade, width, height);
                const VignetteSettings& s = settings->vignette;
                ASSERT_TRUE(s.vignette);
                std::vector<float> columns(width + kPixelRun);
                for (size_t x = 0; x < columns.size(); ++x) columns[x] = vigColumnPosition(s, static_cast<float>(x));
                for (int round = 0; round < 60; ++round) {
                    const int count = std::array{kPixelRun, 1, 7, 33, 50}[round % 5];
                    const int x0 = column(random), y = row(random);
                    const ChannelOrder order = kOrders[round % 3];
                    Rgb video[kPixelRun];
                    ColourPlanes light = {};
                    uint32_t kept[kPixelRun] = {};
                    uint8_t src[4 * kPixelRun], dst[4 * kPixelRun];
                    for (int i = 0; i < kPixelRun; ++i) {
                        for (int ch = 0; ch < 3; ++ch)
                            video[i][ch] = eighth(random) == 0 ? kEdges[edge(random)] : unitValue(random);
                        light.set(i, toLight(video[i]));
                        kept[i] = packed(video[i]);
                        for (int k = 0; k < 4; ++k) src[4 * i + k] = static_cast<uint8_t>(anyByte(random));
                    }
                    std::memset(dst, 0xA5, sizeof dst);
                    const float av = vigRowPosition(s, static_cast<float>(y));
                    vignetteBytesVector(s, light, kept, columns.data() + x0, av, count, src, dst, order);
                    for (int i = 0; i < kPixelRun; ++i) {
                        const uint8_t* got = dst + 4 * i;
                        if (i >= count) {
                            ASSERT_TRUE(got[0] == 0xA5 && got[1] == 0xA5 && got[2] == 0xA5 && got[3] == 0xA5)
                                << unit << ": a pixel past the block was written";
                            continue;
                        }
                        const float vs = vigTauAt(s, columns[static_cast<size_t>(x0 + i)], av);
                        Rgb want = video[i];
                        vignetteRun(s, &want, &vs, 1);  // the colour as it came where its weight is 0
                        const uint32_t bytes = packed(want);
                        const std::string where = unit + ", " + std::to_string(width) + " wide, pixel " +
                                                  std::to_string(x0 + i) + ", row " + std::to_string(y);
                        ASSERT_EQ(got[order.red], bytes >> 16 & 0xFF) << where;
                        ASSERT_EQ(got[order.green], bytes >> 8 & 0xFF) << where;
                        ASSERT_EQ(got[order.blue], bytes & 0xFF) << where;
                        ASSERT_EQ(got[order.alpha], src[4 * i + order.alpha]) << where;
                    }
                }
            }
        }
    });
}

}  // namespace
}  // namespace tolvar
