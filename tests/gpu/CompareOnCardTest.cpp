/*
 * Runs compareOnCard on small frames held in card buffers, reads the buffers back as floats and
 * checks the composed pixels, then checks which calls are refused. The layout mode is set through
 * a free function and not passed to the call, so a test that changes it holds a ModeScope, which
 * puts side by side back for the tests that follow. References are 8-bit RGB and frames are BGRA
 * floats, so the expected values swap red and blue.
 */
#include "compare/CompareLayout.h"
#include "gpu/CardDispatcher.h"
#include "tests/gpu/CardFrames.h"

#include <gtest/gtest.h>

using namespace tolvar;
using namespace cardframes;

namespace {

struct ModeScope {
    explicit ModeScope(int mode) { setCompareLayoutMode(mode); }
    ~ModeScope() { setCompareLayoutMode(kCompareSideBySide); }
};

// Frame pixel (x, y) of a w-wide frame: blue, green, red, alpha.
std::array<float, 4> pixelAt(const std::vector<float>& frame, int w, int x, int y) {
    // The cast widens before the multiplication. In a frame 8 wide, pixel (3, 1) starts at float
    // (8 + 3) * 4 = 44.
    const float* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(CompareOnCard, SplitLeftRightShowsTheReferenceTheDividerAndTheFrame) {
    const ModeScope mode(kCompareSplitLeftRight);
    for (const bool isHalf : {false, true}) {
        Card card;
        std::mt19937 random(2);
        const int w = 8, h = 4;
        // Rounding the picture through 16 bits first means a half buffer holds it exactly, so the
        // frame's side can be compared with EXPECT_EQ in both passes.
        const std::vector<float> picture = throughHalf(randomPicture(w, h, random));
        std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
        // The bytes wrap at 256: byte 37 is 259 - 256 = 3. Neighbours differ, so a swapped channel
        // or a shifted pixel shows.
        for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);
        const BufferRef frame = frameBuffer(card, picture, isHalf);
        ASSERT_TRUE(compareOnCard(card.device, card.queue.get(), frame, w, w, h, isHalf, {rgb.data(), w, h, 9001}, true));
        const std::vector<float> view = framePixels(*frame, picture.size(), isHalf);
        for (int y = 0; y < h; ++y) {
            // The reference box has the reference's size: each sample is the reference pixel itself.
            for (int x = 0; x < 3; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                const auto expected = std::array{p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1.0f};
                const auto got = pixelAt(view, w, x, y);
                for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[c], expected[c], isHalf ? 1e-3 : 1e-6) << x << "," << y;
            }
            // A frame narrower than 1920 pixels: a divider two pixels wide, at cx - 1 and cx.
            const float grey = isHalf ? static_cast<float>(static_cast<_Float16>(0.8f)) : 0.8f;
            for (int x = 3; x < 5; ++x)
                EXPECT_EQ(pixelAt(view, w, x, y), (std::array{grey, grey, grey, 1.0f}))
                    << x << "," << y << (isHalf ? " 16-bit" : "");
            for (int x = 5; x < w; ++x) EXPECT_EQ(pixelAt(view, w, x, y), pixelAt(picture, w, x, y)) << x << "," << y;
        }
    }
}

TEST(CompareOnCard, SideBySideLeavesOpaqueBlackOutsideBothBoxes) {
    Card card;
    const int w = 16, h = 4;
    const std::vector<float> picture(static_cast<size_t>(w) * h * 4, 0.5f);
    const uint8_t rgb[12] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    const BufferRef frame = frameBuffer(card, picture, false);
    ASSERT_TRUE(compareOnCard(card.device, card.queue.get(), frame, w, w, h, false, {rgb, 2, 2, 9002}, true));
    const std::vector<float> view = framePixels(*frame, picture.size(), false);
    const CompareBoxes boxes = compareLayout(w, h, 2, 2);
    // The reference is 2x2 and fills the height of the left 8x4 half as 4x4, centred at x = 2. The
    // 16x4 frame shrinks to 8x2 in the right half, centred at y = 1.
    ASSERT_EQ((std::array{boxes.lx, boxes.lw, boxes.gx, boxes.gy, boxes.gw, boxes.gh}), (std::array{2, 4, 8, 1, 8, 2}));
    const std::array black{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(pixelAt(view, w, 0, 2), black);
    EXPECT_EQ(pixelAt(view, w, 2, 2), (std::array{0.0f, 0.0f, 1.0f, 1.0f}));  // red reference, alpha 1
    // Column 9 is inside the frame's box, but row 0 is above its top at gy = 1.
    EXPECT_EQ(pixelAt(view, w, 9, 0), black);
    EXPECT_EQ(pixelAt(view, w, 9, 1), (std::array{0.5f, 0.5f, 0.5f, 0.5f}));  // the frame keeps its alpha
}

TEST(CompareOnCard, RefusesWithoutTouchingTheCard) {
    Card card;
    const uint8_t rgb[3] = {1, 2, 3};
    // Float pixels need 8 * 4 * 16 = 512 bytes and this buffer has 511. At 8 bytes a pixel, the
    // 16-bit frame needs only 256.
    const BufferRef frame = card.device.newBuffer(8 * 4 * 16 - 1, StorageMode::Shared);
    EXPECT_FALSE(compareOnCard(card.device, card.queue.get(), frame, 8, 8, 4, false, {rgb, 1, 1, 9003}, true));
    EXPECT_TRUE(compareOnCard(card.device, card.queue.get(), frame, 8, 8, 4, true, {rgb, 1, 1, 9003}, true))
        << "long enough for 16-bit pixels";
    // A pitch of 7 is less than the width of 8, so rows would overlap.
    EXPECT_FALSE(compareOnCard(card.device, card.queue.get(), frame, 7, 8, 4, true, {rgb, 1, 1, 9003}, true));
    EXPECT_FALSE(compareOnCard(card.device, card.queue.get(), frame, 8, 8, 4, true, {nullptr, 0, 0, 9004}, true));
    // Of the four calls only the accepted one may have reached the kernel.
    EXPECT_EQ(card.device.dispatches("tcCompare"), 1u);
}

}  // namespace
