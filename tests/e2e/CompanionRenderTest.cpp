// The companion's files acting on RENDER through hostsim and the real module, in both hosts: live overrides,
// snapshot sets from the incoming frame, reference captures of the rendered frame and the comparison view.
#include "hostsim/HostRender.h"
#include "tests/compare/PngDecoder.h"
#include "tests/e2e/Cli.h"
#include "tests/e2e/CompanionFiles.h"
#include "tests/e2e/Env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

using hostsim::Host;
using hostsim::HostApp;
using hostsim::PixelKind;
using hostsim::Rgba;
using hostsim::World;
namespace fs = std::filesystem;

namespace {

struct CompanionRender : ::testing::Test {
    void SetUp() override { e2e::testHome(); }
    // Both files are removed even when a test stops early, since a leftover would act on the next
    // test's renders. The error_code form keeps a failed removal from throwing. Reference and
    // snapshot pictures stay in the cache directory, which is why the tests use different request
    // numbers.
    void TearDown() override {
        std::error_code ignored;
        fs::remove(e2e::cacheDir() / "live.txt", ignored);
        fs::remove(e2e::cacheDir() / "compare.txt", ignored);
    }
};

const PixelKind kAllKinds[] = {PixelKind::Argb8, PixelKind::Bgra8, PixelKind::Bgra32f};

// Each pixel kind is tied to one host here, so looping over the kinds also covers both hosts.
HostApp appFor(PixelKind kind) { return kind == PixelKind::Argb8 ? HostApp::AfterEffects : HostApp::Premiere; }

World gradientWorld(PixelKind kind, int width, int height) {
    World world(kind, width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            world.set(x, y, {static_cast<float>(x) / width, static_cast<float>(y) / height, 0.3f, 1});
    return world;
}

// The frame's colours as the 8-bit RGB bytes of a picture file.
std::vector<uint8_t> rgbBytes(const World& world) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < world.height(); ++y)
        for (int x = 0; x < world.width(); ++x) {
            const Rgba c = world.get(x, y);
            for (float v : {c.r, c.g, c.b}) {
                const float t = v * 255.0f + 0.5f;
                // Rounds to the nearest code and clamps: 0.5 gives 127.5 + 0.5 = 128, and 1.8
                // gives 255. The test is written as !(t > 0) so that a NaN also becomes 0 instead
                // of reaching the cast, where it would be undefined.
                rgb.push_back(!(t > 0) ? 0 : t >= 255 ? 255 : static_cast<uint8_t>(t));
            }
        }
    return rgb;
}

// Exact to the bit. The byte count of the first world is used for both, so they must have the same
// kind and size.
bool samePixels(const World& a, const World& b) {
    return std::memcmp(a.bytes().data(), b.bytes().data(), a.bytes().size()) == 0;
}

std::string kindName(PixelKind kind) {
    return kind == PixelKind::Argb8 ? "ae argb8" : kind == PixelKind::Bgra8 ? "premiere bgra8" : "premiere float";
}

}  // namespace

TEST_F(CompanionRender, LiveOverridesChangeThePictureWhileFreshAndForTheirInstanceOnly) {
    // The key moves on by 10 for each kind, so the live.txt left by one round, for key or key + 1,
    // can never match the instance of the next.
    double key = 101;
    for (PixelKind kind : kAllKinds) {
        Host host(appFor(kind));
        host.start();
        host.setValue("Snapshot", key);
        World in = gradientWorld(kind, 24, 12);
        World plain(kind, 24, 12, 8), live(kind, 24, 12, 8), stale(kind, 24, 12, 8), other(kind, 24, 12, 8);
        ASSERT_EQ(hostsim::render(host, in, plain), PF_Err_NONE);

        e2e::writeLive(key, "Exposure=1\nBasic On=1\n");
        ASSERT_EQ(hostsim::render(host, in, live), PF_Err_NONE);
        EXPECT_FALSE(samePixels(plain, live)) << kindName(kind);
        Host direct(appFor(kind));  // the same values set by the host give the same picture
        direct.start();
        // Exposure is all that has to be set here: Basic On=1 in live.txt only repeats that
        // control's default.
        direct.setValue("Exposure", 1);
        World expected(kind, 24, 12, 8);
        ASSERT_EQ(hostsim::render(direct, in, expected), PF_Err_NONE);
        EXPECT_TRUE(samePixels(expected, live)) << kindName(kind);

        // A stamp 3.5 seconds in the past stands in for a companion that has stopped writing. The
        // overrides must have lapsed by then, giving the plain picture again without anyone
        // deleting the file.
        e2e::writeLive(key, "Exposure=1\n", -3500);
        ASSERT_EQ(hostsim::render(host, in, stale), PF_Err_NONE);
        EXPECT_TRUE(samePixels(plain, stale)) << kindName(kind);

        e2e::writeLive(key + 1, "Exposure=1\n");
        ASSERT_EQ(hostsim::render(host, in, other), PF_Err_NONE);
        EXPECT_TRUE(samePixels(plain, other)) << kindName(kind);
        key += 10;
    }
}

TEST_F(CompanionRender, ASnapshotRequestWritesTheSetFromTheIncomingFrameOnce) {
    long long request = 501;
    for (PixelKind kind : kAllKinds) {
        Host host(appFor(kind));
        host.start();
        host.setValue("Snapshot", 7);
        World in = gradientWorld(kind, 40, 20);
        World out(kind, 40, 20, 8);
        // The probe shows in the snapshot's output picture only; the rendered frame stays a copy.
        e2e::writeLive(7, "Probe Exposure=1\nSnapshot Request=" + std::to_string(request) + "\n");
        ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
        EXPECT_TRUE(samePixels(in, out)) << kindName(kind);

        const std::string base = (e2e::cacheDir() / ("snapshot-" + std::to_string(request))).string();
        // A set has three pictures: the incoming frame with no suffix, then "-key" and "-out".
        for (const char* part : {"", "-key", "-out"})
            EXPECT_TRUE(testpng::pictureFilesAgree(base + part, 40, 20)) << kindName(kind) << part;
        EXPECT_EQ(testpng::decodePng(base + ".png").rgb, rgbBytes(in)) << kindName(kind);
        EXPECT_NE(testpng::decodePng(base + "-out.png").rgb, rgbBytes(in)) << kindName(kind);

        const auto written = fs::last_write_time(base + ".ppm");
        fs::remove(base + "-key.png");  // the set is complete: a later frame writes nothing
        // live.txt still holds the same request. The time stamp alone could miss a rewrite within
        // the clock's resolution, so the deleted key picture serves as a second witness: it would
        // come back if the set were written again.
        ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
        EXPECT_EQ(fs::last_write_time(base + ".ppm"), written);
        EXPECT_FALSE(fs::exists(base + "-key.png"));
        ++request;
    }
}

TEST_F(CompanionRender, AReferenceIsCapturedFromTheRenderedFrameBeforeAnyComparisonView) {
    long long request = 601;
    for (PixelKind kind : kAllKinds) {
        Host host(appFor(kind));
        host.start();
        host.setValue("Snapshot", 8);
        host.setValue("Exposure", 0.5);
        World in = gradientWorld(kind, 30, 16);
        World out(kind, 30, 16, 8);
        // A comparison view is asked for the same frame, against a picture already there.
        e2e::replaceFile(e2e::cacheDir() / "reference-600.ppm", "P6\n1 1\n255\n\xff\x10\x10");
        // The fields after TC2 are the view's mode, the instance key and the number of the
        // reference picture. The picture is put in place first, so that the view has something to
        // draw when the frame is rendered.
        e2e::replaceFile(e2e::cacheDir() / "compare.txt", "TC2 1 8 600\n");
        e2e::writeLive(8, "Reference Request=" + std::to_string(request) + "\n");
        ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);

        World rendered(kind, 30, 16, 8);
        // This host is given the same Exposure but no Snapshot key, so neither the request nor the
        // view applies and its output is the bare graded frame. The capture must equal that and
        // not the output of the first host, which has the near-red picture drawn over it.
        Host plain(appFor(kind));
        plain.start();
        plain.setValue("Exposure", 0.5);
        ASSERT_EQ(hostsim::render(plain, in, rendered), PF_Err_NONE);
        const auto picture = testpng::decodePpm(e2e::cacheDir() / ("reference-" + std::to_string(request) + ".ppm"));
        ASSERT_TRUE(picture.ok) << kindName(kind);
        EXPECT_EQ(picture.width, 30);
        EXPECT_EQ(picture.rgb, rgbBytes(rendered)) << kindName(kind);
        EXPECT_NE(rgbBytes(out), rgbBytes(rendered)) << kindName(kind);  // the output itself shows the view
        ++request;
    }
}

TEST_F(CompanionRender, TheComparisonViewIsDrawnIntoTheOutputOfListedInstances) {
    // A 4 x 1 green picture fills the 40 x 10 frame; the split shows it left of column 20.
    std::string green;
    // The length is given because the first byte is zero; without it the string would end there
    // and the picture would have no pixels.
    for (int i = 0; i < 4; ++i) green += std::string("\x00\xff\x00", 3);
    e2e::replaceFile(e2e::cacheDir() / "reference-700.ppm", "P6\n4 1\n255\n" + green);
    e2e::replaceFile(e2e::cacheDir() / "compare.txt", "TC2 1 9 700 19\n");
    for (PixelKind kind : kAllKinds) {
        Host host(appFor(kind));
        host.start();
        host.setValue("Snapshot", 9);
        World in = gradientWorld(kind, 40, 10);
        World out(kind, 40, 10, 8);
        ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
        // An 8-bit world can only hold steps of 1/255, so half a step is allowed there. The float
        // world must match almost exactly.
        const float tolerance = kind == PixelKind::Bgra32f ? 1e-6f : 0.5f / 255;
        const Rgba left = out.get(5, 5), divider = out.get(20, 5), right = out.get(30, 5), source = in.get(30, 5);
        EXPECT_NEAR(left.g, 1, tolerance) << kindName(kind);
        EXPECT_NEAR(left.r, 0, tolerance) << kindName(kind);
        EXPECT_NEAR(divider.r, 0.8f, tolerance) << kindName(kind);  // columns 19 and 20 at 40 wide
        EXPECT_NEAR(out.get(19, 5).g, 0.8f, tolerance) << kindName(kind);
        EXPECT_NEAR(right.r, source.r, tolerance) << kindName(kind);
        EXPECT_NEAR(right.a, source.a, tolerance) << kindName(kind);

        // compare.txt is unchanged and still names key 9, so the key alone decides. With no view
        // and no grading, the output must be a bit-exact copy of the input.
        host.setValue("Snapshot", 0);  // an instance without a key never shows the view
        World unkeyed(kind, 40, 10, 8);
        ASSERT_EQ(hostsim::render(host, in, unkeyed), PF_Err_NONE);
        EXPECT_TRUE(samePixels(in, unkeyed)) << kindName(kind);
    }
}

TEST_F(CompanionRender, TheToolStandsInForTheCompanion) {
    Host host(HostApp::Premiere);
    host.start();
    host.setValue("Snapshot", 301);
    World in = gradientWorld(PixelKind::Bgra32f, 20, 10);
    World out(PixelKind::Bgra32f, 20, 10, 8), expected(PixelKind::Bgra32f, 20, 10, 8);
    // One run of the tool both overrides Exposure and requests snapshot 801. It comes right before
    // the render because live values only count while their stamp is fresh.
    const auto run = e2e::runTolvar("live --key 301 --set Exposure=1 --snapshot 801");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
    host.setValue("Exposure", 1);
    ASSERT_EQ(hostsim::render(host, in, expected), PF_Err_NONE);
    EXPECT_TRUE(samePixels(expected, out));
    EXPECT_TRUE(testpng::pictureFilesAgree((e2e::cacheDir() / "snapshot-801").string(), 20, 10));
}

namespace {

// The card's frames agree with the CPU's within this, relative to values above 1 (as in the card parity tests).
constexpr float kCardTolerance = 2.5e-4f;

// Turns the card path on for one scope through the process environment, which the module reads and
// also reports through. Clearing the two result variables first means that a value found after a
// render was written by that render. The destructor also runs when an ASSERT leaves the test
// early, so later tests are back on the CPU.
struct CardSwitch {
    CardSwitch() {
        setenv("TOLVAR_GPU_TEST", "1", 1);
        unsetenv("TOLVAR_GPU_COMPARED");
        unsetenv("TOLVAR_GPU_RUN_MS");
    }
    ~CardSwitch() {
        unsetenv("TOLVAR_GPU_TEST");
        unsetenv("TOLVAR_GPU_COMPARED");
        unsetenv("TOLVAR_GPU_RUN_MS");
    }
};

// Returns the largest channel difference, absolute up to 1 and relative above it: 4.001 against 4
// counts as 0.001 / 4 = 0.00025. The scale comes from the second world, so the reference goes
// there.
float largestDifference(const World& a, const World& b) {
    float largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Rgba p = a.get(x, y), q = b.get(x, y);
            for (auto [u, v] : {std::pair{p.r, q.r}, {p.g, q.g}, {p.b, q.b}, {p.a, q.a}})
                largest = std::max(largest, std::fabs(u - v) / std::max(1.0f, std::fabs(v)));
        }
    return largest;
}

}  // namespace

TEST_F(CompanionRender, UnderTheCardSwitchTheCardComposesTheSameComparisonViewAsTheCpu) {
    // A 5 x 3 picture of distinct colours, so the bilinear sampling shows, over an odd-sized graded frame.
    std::string picture;
    // All values fit a byte: the last pixel, i = 14, is 238, 73, 166. No two pixels are alike, so
    // reading a wrong neighbour changes the result.
    for (int i = 0; i < 15; ++i) picture += {static_cast<char>(17 * i), static_cast<char>(255 - 13 * i), static_cast<char>(40 + 9 * i)};
    e2e::replaceFile(e2e::cacheDir() / "reference-710.ppm", "P6\n5 3\n255\n" + picture);
    Host host(HostApp::Premiere);
    host.start();
    host.setValue("Snapshot", 12);
    host.setValue("Exposure", 0.7);
    World in = gradientWorld(PixelKind::Bgra32f, 37, 21);
    // One pixel lies above 1, below 0 and is partly transparent, so a path that clamps colours or
    // drops alpha would differ from the other.
    in.set(3, 4, {1.8f, -0.2f, 0.5f, 0.25f});
    World plain(PixelKind::Bgra32f, 37, 21, 8);
    ASSERT_EQ(hostsim::render(host, in, plain), PF_Err_NONE);

    for (int mode : {0, 1, 2}) {
        e2e::replaceFile(e2e::cacheDir() / "compare.txt", "TC2 " + std::to_string(mode) + " 12 710\n");
        World cpu(PixelKind::Bgra32f, 37, 21, 8), card(PixelKind::Bgra32f, 37, 21, 8);
        ASSERT_EQ(hostsim::render(host, in, cpu), PF_Err_NONE);
        EXPECT_EQ(std::getenv("TOLVAR_GPU_COMPARED"), nullptr);
        {
            // The inner scope ends the switch before the next mode's CPU render. The variables
            // have to be read inside it, because the destructor clears them.
            const CardSwitch cardSwitch;
            ASSERT_EQ(hostsim::render(host, in, card), PF_Err_NONE);
            ASSERT_NE(std::getenv("TOLVAR_GPU_COMPARED"), nullptr) << "mode " << mode;
            EXPECT_STREQ(std::getenv("TOLVAR_GPU_COMPARED"), "1");
        }
        // Without this check the two paths could agree simply because neither drew the view.
        EXPECT_GT(largestDifference(cpu, plain), 0.1f) << "mode " << mode << ": the view is drawn";
        EXPECT_LE(largestDifference(card, cpu), kCardTolerance) << "mode " << mode;
    }
}

TEST_F(CompanionRender, UnderTheCardSwitchAReferenceIsStillCapturedWithoutTheComparisonView) {
    e2e::replaceFile(e2e::cacheDir() / "reference-720.ppm", "P6\n1 1\n255\n\x10\xff\x10");
    e2e::replaceFile(e2e::cacheDir() / "compare.txt", "TC2 1 13 720\n");
    Host host(HostApp::Premiere);
    host.start();
    host.setValue("Snapshot", 13);
    host.setValue("Exposure", 0.5);
    World in = gradientWorld(PixelKind::Bgra32f, 30, 16);
    World out(PixelKind::Bgra32f, 30, 16, 8), rendered(PixelKind::Bgra32f, 30, 16, 8);
    e2e::writeLive(13, "Reference Request=721\n");
    {
        const CardSwitch cardSwitch;
        ASSERT_EQ(hostsim::render(host, in, out), PF_Err_NONE);
        // The two variables tell the stages apart: a run time shows that the card rendered the
        // frame, and the absent comparison mark shows that it left the view out. The capture needs
        // the frame before the view is drawn, so the view is added afterwards on the CPU.
        EXPECT_NE(std::getenv("TOLVAR_GPU_RUN_MS"), nullptr) << "the card rendered the frame";
        EXPECT_EQ(std::getenv("TOLVAR_GPU_COMPARED"), nullptr) << "the view waits for the capture";
    }
    // With both files gone and the switch out of scope, the same host now gives the plain CPU
    // frame to measure the capture against.
    fs::remove(e2e::cacheDir() / "live.txt");
    fs::remove(e2e::cacheDir() / "compare.txt");
    ASSERT_EQ(hostsim::render(host, in, rendered), PF_Err_NONE);
    const auto reference = testpng::decodePpm(e2e::cacheDir() / "reference-721.ppm");
    ASSERT_TRUE(reference.ok);
    const std::vector<uint8_t> expected = rgbBytes(rendered);
    ASSERT_EQ(reference.rgb.size(), expected.size());
    // The card's tolerance of 2.5e-4 is about 0.06 of an 8-bit code, which can tip a value over a
    // rounding edge but never move it by more than one code.
    for (size_t i = 0; i < expected.size(); ++i)  // the card's frame, within one code of the CPU's
        ASSERT_LE(std::abs(reference.rgb[i] - expected[i]), 1) << i;
    // Column 15 is the middle of a 30-wide frame and so belongs to the divider, drawn at 0.8.
    EXPECT_NEAR(out.get(15, 8).r, 0.8f, 1e-6f) << "the CPU drew the view after the capture";
}
