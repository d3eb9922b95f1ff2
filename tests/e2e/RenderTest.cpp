// RENDER through hostsim and the real module: formats, paths, the processed area and the 8-bit rule.
#include "hostsim/HostRender.h"
#include "tests/e2e/Env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using hostsim::Host;
using hostsim::HostApp;
using hostsim::PixelKind;
using hostsim::Rgba;
using hostsim::World;

namespace {

// Sets up the test home before a test creates its Host; each test then starts hosts of its own, so
// control values do not carry over.
struct Render : ::testing::Test {
    void SetUp() override { e2e::testHome(); }
};

// Pairs a pixel format with the host that renders it here: ARGB 8-bit with After Effects, both
// BGRA formats with Premiere.
HostApp appFor(PixelKind kind) { return kind == PixelKind::Argb8 ? HostApp::AfterEffects : HostApp::Premiere; }

// Every byte pattern an 8-bit frame can hold across its pixels; float frames add values outside 0..1.
World patternWorld(PixelKind kind, int width, int height, int padding = 8) {
    // The padding makes a row longer than its pixels, so code that takes width times pixel size
    // for the row step reads the wrong pixels from the second row on.
    World world(kind, width, height, padding);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            if (kind == PixelKind::Bgra32f) {
                float* p = world.pixelFloat(x, y);
                // Blue runs from -0.5 to 1.72, green from 0 to 1.5, and red stays between 1.38 and
                // 1.5, so red is above 1 in every float pixel. Alpha cycles through 0, 0.5 and 1.
                p[0] = -0.5f + 0.037f * static_cast<float>(i % 61);
                p[1] = static_cast<float>(i % 7) * 0.25f;
                p[2] = 1.5f - 0.01f * static_cast<float>(i % 13);
                p[3] = static_cast<float>(i % 3) * 0.5f;
            } else {
                uint8_t* p = world.pixel8(x, y);
                // 37 is odd, so multiplying by it modulo 256 repeats no value within 256
                // successive bytes: 64 pixels hold each byte value once. A 4 x 4 frame reaches 64
                // of them.
                for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>((i * 4 + c) * 37 % 256);
            }
        }
    return world;
}

// Compares bit for bit, row by row, with each world's own rowbytes, so the two may differ in
// padding. The padding itself is not compared. Both worlds must have the same kind, since the
// pixel size is taken from a alone.
bool samePixels(const World& a, const World& b, int width, int height) {
    const size_t rowLength = static_cast<size_t>(width) * (a.kind() == PixelKind::Bgra32f ? 16 : 4);
    for (int y = 0; y < height; ++y)
        if (std::memcmp(a.bytes().data() + y * a.rowbytes(), b.bytes().data() + y * b.rowbytes(), rowLength) != 0)
            return false;
    return true;
}

const PixelKind kAllKinds[] = {PixelKind::Argb8, PixelKind::Bgra8, PixelKind::Bgra32f};

}  // namespace

TEST_F(Render, DefaultControlsAndEffectOffCopyEveryFormatExactly) {
    for (PixelKind kind : kAllKinds) {
        Host host(appFor(kind));
        host.start();
        World in = patternWorld(kind, 33, 9);
        World out(kind, 33, 9, 8);
        ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
        EXPECT_TRUE(samePixels(in, out, 33, 9)) << static_cast<int>(kind);

        // These two values would change the picture, so an exact copy below can come only from
        // Effect On being 0. The new world for the result keeps the first copy from passing as the
        // second.
        host.setValue("Exposure", 1.5);
        host.setValue("Vignette Amount", 2);
        host.setValue("Effect On", 0);
        World off(kind, 33, 9, 8);
        ASSERT_EQ(hostsim::render(host, in, off), PF_Err_NONE);
        EXPECT_TRUE(samePixels(in, off, 33, 9)) << static_cast<int>(kind);
    }
}

TEST_F(Render, CurvesOnlyAppliesTheCurveAndKeepsAlpha) {
    // A straight Master curve from 0.2 to 0.8: its cubic is the line itself.
    for (PixelKind kind : kAllKinds) {
        Host host(appFor(kind));
        host.start();
        host.setValue("Master Out 1", 0.2);
        host.setValue("Master Out 2", 0.8);
        World in = patternWorld(kind, 16, 16);
        World out(kind, 16, 16);
        ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Rgba a = in.get(x, y), b = out.get(x, y);
                // Worked values: 0.5 gives 0.5, -0.5 gives -0.3 and 1.5 gives 1.3. The last two
                // occur only in the float frame, whose pattern leaves 0..1.
                const auto curve = [](float v) {
                    if (v <= 0) return 0.2f + v;  // the curve continues with slope 1 outside 0..1
                    if (v >= 1) return 0.8f + (v - 1);
                    return 0.2f + 0.6f * v;
                };
                // An 8-bit result may be off by half a step, since it is rounded to a byte: byte
                // 37 maps to 51 + 0.6 x 37 = 73.2 and is stored as 73.
                const float tolerance = kind == PixelKind::Bgra32f ? 1e-4f : 0.5f / 255;
                EXPECT_NEAR(b.r, curve(a.r), tolerance);
                EXPECT_NEAR(b.g, curve(a.g), tolerance);
                EXPECT_NEAR(b.b, curve(a.b), tolerance);
                EXPECT_EQ(b.a, a.a);
            }
    }
}

TEST_F(Render, OnlyTheOverlapOfInputAndOutputIsProcessed) {
    Host host(HostApp::Premiere);
    host.start();
    host.setValue("Exposure", 1);
    World in = patternWorld(PixelKind::Bgra8, 7, 5);
    // Smaller than the input both ways and with a different padding, so input and output rows
    // advance by different steps.
    World smaller(PixelKind::Bgra8, 4, 3, 4);
    ASSERT_EQ(hostsim::render(host, in, smaller), PF_Err_NONE);
    World larger(PixelKind::Bgra8, 9, 8);
    larger.fill({0.5f, 0.25f, 0.75f, 1});
    // A copy taken before the render, to tell written pixels from those left alone.
    const World filled = larger;
    ASSERT_EQ(hostsim::render(host, in, larger), PF_Err_NONE);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool overlap = x < 7 && y < 5;
            // Works in both directions: a pixel outside the 7 x 5 overlap must keep the fill, and
            // one inside must differ from it. A change of the pattern, the fill or the exposure
            // must not let a rendered pixel equal the fill.
            EXPECT_EQ(std::memcmp(larger.pixel8(x, y), filled.pixel8(x, y), 4) == 0, !overlap) << x << "," << y;
            if (x < 4 && y < 3) {
                // Both outputs hold these pixels, and the same input pixel must give the same
                // bytes whatever the size of the output.
                EXPECT_EQ(std::memcmp(larger.pixel8(x, y), smaller.pixel8(x, y), 4), 0);
            }
        }
}

TEST_F(Render, EightBitValuesLeaveThroughTheRoundingRule) {
    Host host;
    host.start();
    host.setValue("Temperature", 100);         // red of white goes above 1
    host.setValue("Shadows Wheel Level", -1);  // black goes below 0
    World in(PixelKind::Argb8, 2, 1);
    in.set(0, 0, {1, 1, 1, 1});
    in.set(1, 0, {0, 0, 0, 0.5f});
    World out(PixelKind::Argb8, 2, 1);
    ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
    // In ARGB order byte 0 is alpha, 1 is red and 3 is blue. A value above 1 must stop at 255 and
    // one below 0 at 0; a plain conversion to a byte could wrap round instead.
    EXPECT_EQ(out.pixel8(0, 0)[1], 255);
    EXPECT_EQ(out.pixel8(1, 0)[1], 0);
    EXPECT_EQ(out.pixel8(1, 0)[3], 0);
    // Compared with the input's byte and not with a number, so the test does not depend on how 0.5
    // was rounded when it was set.
    EXPECT_EQ(out.pixel8(1, 0)[0], in.pixel8(1, 0)[0]);  // alpha copied

    Host brighter;  // brightening approaches white without passing it: white stays exactly 1
    brighter.start();
    brighter.setValue("Exposure", 1);
    World white(PixelKind::Argb8, 1, 1);
    white.set(0, 0, {1, 1, 1, 1});
    World written(PixelKind::Argb8, 1, 1);
    ASSERT_EQ(hostsim::render(brighter, white, written), PF_Err_NONE);
    EXPECT_EQ(std::memcmp(written.pixel8(0, 0), white.pixel8(0, 0), 4), 0);
}

TEST_F(Render, SharpenRepeatsTheEdgePixels) {
    // A flat frame has no detail anywhere, also at its edges, when the blur repeats the edge pixels.
    for (PixelKind kind : {PixelKind::Argb8, PixelKind::Bgra32f}) {
        Host host(appFor(kind));
        host.start();
        host.setValue("Sharpen", 100);
        World in(kind, 12, 9);
        in.fill({0.4f, 0.55f, 0.7f, 1});
        World out(kind, 12, 9);
        ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
        // The reference pixel lies well inside the frame. If the blur took black from beyond the
        // border, pixels near the edge would seem to have detail and come out different from this
        // one.
        const Rgba centre = out.get(6, 4);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                const Rgba c = out.get(x, y);
                EXPECT_EQ(c.r, centre.r) << x << "," << y;
                EXPECT_EQ(c.b, centre.b) << x << "," << y;
                if (kind == PixelKind::Argb8) {
                    // Float pixels need only match one another, as the arithmetic may shift them
                    // all slightly; at 8 bits such a shift must round back to the input's byte.
                    EXPECT_EQ(std::memcmp(out.pixel8(x, y), in.pixel8(x, y), 4), 0);
                }
            }
    }
}

TEST_F(Render, PixelFormatsThePremiereSuiteReports) {
    Host host(HostApp::Premiere);
    host.start();
    host.setValue("Exposure", 1);
    World in = patternWorld(PixelKind::Bgra8, 4, 4);
    World out(PixelKind::Bgra8, 4, 4);
    World untouched = out;
    hostsim::RenderCall call;
    call.reportedFormat = 0x41524742;  // not one of ours
    EXPECT_EQ(hostsim::render(host, in, out, call), PF_Err_UNSUPPORTED_PIXEL_FORMAT);
    // The format is refused before any pixel is written, and the suite acquired to ask for it is
    // released on this error path too.
    EXPECT_TRUE(samePixels(out, untouched, 4, 4));
    EXPECT_TRUE(host.suitesBalanced());

    // The same call still reports the unknown format, but without the suite the effect cannot ask
    // for it, so the render succeeds and changes pixels.
    host.withholdSuite("PF Pixel Format Suite");  // the format stays BGRA 8-bit
    EXPECT_EQ(hostsim::render(host, in, out, call), PF_Err_NONE);
    EXPECT_FALSE(samePixels(out, untouched, 4, 4));
}

TEST_F(Render, EmptyFramesSucceedWithoutWriting) {
    Host host;
    host.start();
    host.setValue("Exposure", 1);
    // No width but four rows, so the overlap with the 3 x 3 output is empty although one dimension
    // is not zero.
    World in(PixelKind::Argb8, 0, 4);
    World out(PixelKind::Argb8, 3, 3);
    out.fill({0.5f, 0.5f, 0.5f, 1});
    const World before = out;
    EXPECT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
    EXPECT_TRUE(samePixels(out, before, 3, 3));
    // A 3 x 3 output with a null pixel pointer, sent as a bare command; it must return without
    // touching the memory.
    PF_LayerDef noMemory{nullptr, 12, 3, 3};
    EXPECT_EQ(host.command(PF_Cmd_RENDER, &noMemory), PF_Err_NONE);
}

TEST_F(Render, ANaNColourGetsMaskZero) {
    // One pixel: the denoise blur reads only itself, and White/Black shows the stored weight.
    Host host(HostApp::Premiere);
    host.start();
    // With saturation and lightness switched off below, hue alone decides the mask, and the range
    // 0..0.5 takes in the orange, whose hue is about 0.083.
    host.setValue("Key H Low", 0);
    host.setValue("Key H High", 0.5);
    host.setValue("Key Denoise", 30);
    host.setValue("Key Show Mask", 1);
    host.setValue("Key Mask Mode", 3);
    host.setValue("Key S On", 0);
    host.setValue("Key L On", 0);
    World orange(PixelKind::Bgra32f, 1, 1);
    orange.set(0, 0, {0.9f, 0.5f, 0.1f, 1});
    World keyed(PixelKind::Bgra32f, 1, 1);
    ASSERT_EQ(hostsim::render(host, orange, keyed), PF_Err_NONE);
    // Proves that these settings show a keyed pixel as white, so the zeros further down come from
    // the NaN and not from a mask that is empty anyway.
    EXPECT_EQ(keyed.get(0, 0).g, 1);

    World in(PixelKind::Bgra32f, 1, 1);
    in.set(0, 0, {std::numeric_limits<float>::quiet_NaN(), 0.2f, 0.1f, 1});
    World out(PixelKind::Bgra32f, 1, 1);
    ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
    const Rgba c = out.get(0, 0);
    // A NaN that reached the output would fail here as well, since NaN equals nothing, not even
    // itself.
    EXPECT_EQ(c.r, 0);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 0);
}
