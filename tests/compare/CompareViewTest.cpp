#include "compare/CompareLayout.h"
#include "compare/CompareView.h"
#include "tests/compare/Frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace tolvar;
using testframes::Frame;

namespace {

RefPic pictureOf(int width, int height, const std::vector<uint8_t>& rgb) {
    RefPic picture;
    picture.width = width;
    picture.height = height;
    picture.pixels = rgb;
    return picture;
}

// A reference of one flat colour.
RefPic flatPicture(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    return pictureOf(width, height, rgb);
}

class CompareView : public ::testing::Test {
protected:
    void TearDown() override { setCompareLayoutMode(0); }
};

}  // namespace

TEST_F(CompareView, SplitLeftAndRightShowsEachHalfWithADivider) {
    setCompareLayoutMode(1);
    for (PixelLayout layout : {PixelLayout::Bgra32f, PixelLayout::Argb8}) {
        Frame frame(layout, 1920, 1080);
        frame.fill([](int, int) { return std::array<float, 4>{0.2f, 0.4f, 0.6f, 0.8f}; });
        ASSERT_TRUE(compareInto(frame.view(), flatPicture(1920, 1080, 255, 0, 51)));
        const std::array<float, 4> reference{1, 0, 0.2f, 1}, divider{0.8f, 0.8f, 0.8f, 1};
        const float tolerance = layout == PixelLayout::Argb8 ? 0.5f / 255 : 1e-6f;
        const auto expectNear = [&](int x, int y, const std::array<float, 4>& want) {
            const std::array<float, 4> got = frame.at(x, y);
            for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(got[ch], want[ch], tolerance) << x << "," << y << " ch " << ch;
        };
        expectNear(0, 0, reference);
        expectNear(957, 500, reference);
        for (int x = 958; x <= 961; ++x) expectNear(x, 500, divider);  // half-width 2 at 1920 wide
        expectNear(962, 500, {0.2f, 0.4f, 0.6f, 0.8f});                 // the frame keeps its alpha
        expectNear(1919, 1079, {0.2f, 0.4f, 0.6f, 0.8f});
    }
}

TEST_F(CompareView, SideBySideScalesTheFrameIntoTheRightHalfAndLeavesTheRestBlack) {
    Frame frame(PixelLayout::Bgra32f, 200, 100);
    // Columns alternate so that a scaled frame shows the average of two.
    frame.fill([](int x, int) { return std::array<float, 4>{x % 2 ? 1.0f : 0.0f, 0.5f, 0, 0.5f}; });
    ASSERT_TRUE(compareInto(frame.view(), flatPicture(100, 100, 0, 255, 0)));
    // The square reference fills the left half; the frame shrinks to (100, 25, 100, 50) in the right half.
    EXPECT_EQ(frame.at(10, 10), (std::array<float, 4>{0, 1, 0, 1}));
    EXPECT_EQ(frame.at(150, 10), (std::array<float, 4>{0, 0, 0, 1}));  // above the scaled frame: black
    const std::array<float, 4> inside = frame.at(150, 50);
    EXPECT_FLOAT_EQ(inside[0], 0.5f);
    EXPECT_FLOAT_EQ(inside[3], 0.5f);
}

TEST_F(CompareView, ASmallReferenceIsInterpolatedBetweenPixelCentres) {
    setCompareLayoutMode(1);
    // A 3 x 2 reference shown in a 300 x 200 box, the whole frame; the divider sits at column 150.
    const RefPic picture = pictureOf(3, 2, {0, 0, 0, 30, 0, 0, 60, 0, 0,  //
                                            0, 90, 0, 30, 90, 0, 60, 90, 0});
    Frame frame(PixelLayout::Bgra32f, 300, 200);
    ASSERT_TRUE(compareInto(frame.view(), picture));
    const auto red = [&](int x) { return frame.at(x, 0)[0] * 255; };
    const auto green = [&](int y) { return frame.at(10, y)[1] * 255; };
    // Output centre x + 0.5 maps to reference position (x + 0.5) / 100 - 0.5, held within the outer centres.
    const std::pair<int, float> columns[] = {{0, 0}, {49, 0}, {50, 0.15f}, {99, 14.85f}, {100, 15.15f}, {148, 29.55f}};
    for (const auto& [x, value] : columns) EXPECT_NEAR(red(x), value, 1e-3) << "column " << x;
    const std::pair<int, float> rows[] = {{0, 0}, {49, 0}, {99, 44.55f}, {149, 89.55f}, {150, 90}, {199, 90}};
    for (const auto& [y, value] : rows) EXPECT_NEAR(green(y), value, 1e-3) << "row " << y;
}

TEST_F(CompareView, DividerIsTwoPixelsUnder1920AndFourFrom1920) {
    setCompareLayoutMode(2);
    for (const auto& [width, rows] : {std::pair{1000, std::vector<int>{49, 50}}, {1920, std::vector<int>{48, 49, 50, 51}}}) {
        Frame frame(PixelLayout::Argb8, width, 100);
        ASSERT_TRUE(compareInto(frame.view(), flatPicture(1, 1, 0, 0, 255)));
        for (int y = 0; y < 100; ++y) {
            const bool grey = std::find(rows.begin(), rows.end(), y) != rows.end();
            EXPECT_EQ(frame.at(5, y)[0], grey ? 204 / 255.0f : 0.0f) << width << " row " << y;
        }
    }
}

TEST_F(CompareView, ComposesTheSameBytesInEveryModeWhateverTheFrameHolds) {
    // Pinned digests of every pixel after the view, taken from the composition that
    // samples a full copy of the frame. Odd sizes, values far outside 0..1, infinities, NaN and -0 in the
    // float frame: any change in what a pixel samples, or in the order it is written, shows here.
    const std::vector<uint8_t> rgb = [] {
        std::vector<uint8_t> bytes(7 * 5 * 3);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 53 % 256);
        return bytes;
    }();
    const RefPic picture = pictureOf(7, 5, rgb);
    const struct {
        PixelLayout layout;
        int mode;
        uint64_t digest;
    } cases[] = {
        {PixelLayout::Bgra32f, 0, 3183911377542038364ull}, {PixelLayout::Bgra32f, 1, 15358431832244968694ull},
        {PixelLayout::Bgra32f, 2, 8890875980491234689ull}, {PixelLayout::Argb8, 0, 125487909294954459ull},
        {PixelLayout::Argb8, 1, 14098230959189742717ull},  {PixelLayout::Argb8, 2, 4279537434006889440ull},
        {PixelLayout::Bgra8, 1, 14098230959189742717ull},
    };
    for (const auto& c : cases) {
        setCompareLayoutMode(c.mode);
        Frame frame(c.layout, 61, 37);
        const float special[] = {NAN, INFINITY, -INFINITY, -0.0f, 3e38f, -3e38f, 1e-40f, 7.5f};
        uint32_t state = 12345;
        frame.fill([&](int x, int y) {
            std::array<float, 4> colour;
            for (float& v : colour) {
                state = state * 1664525u + 1013904223u;
                v = static_cast<float>(state >> 8) / 16777216.0f * 1.6f - 0.3f;
            }
            if ((x * 7 + y * 3) % 11 == 0) colour[(x + y) % 4] = special[(x * 5 + y) % 8];
            return colour;
        });
        ASSERT_TRUE(compareInto(frame.view(), picture));
        uint64_t digest = 14695981039346656037ull;  // FNV-1a over every channel's bits, any NaN as one value
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x)
                for (float value : frame.at(x, y)) {
                    uint32_t bits = 0x7fc00000u;
                    if (!std::isnan(value)) std::memcpy(&bits, &value, sizeof bits);
                    for (int i = 0; i < 4; ++i) digest = (digest ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
                }
        EXPECT_EQ(digest, c.digest) << "mode " << c.mode << " layout " << static_cast<int>(c.layout);
    }
}
