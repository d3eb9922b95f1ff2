/*
 * Tests the pictures written to the cache folder on request: reduced snapshot sets and reference
 * pictures. A frame built in memory goes through writeSnapshotSet or writeReference, and the files
 * are decoded again and compared with the frame or with renderFrame's output. The files themselves
 * are the state that snapshotNeeded and referenceNeeded go by, so the order of writes and checks
 * within a test matters. sourceBox and averageOver, which do the reduction, are also tested alone.
 */
#include "compare/CacheFiles.h"
#include "compare/ReferenceCapture.h"
#include "compare/Snapshot.h"
#include "controls/ControlValues.h"
#include "processor/FrameDriver.h"
#include "tests/compare/Frames.h"
#include "tests/compare/PngDecoder.h"
#include "tests/processor/Grades.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace tolvar;
using testframes::Frame;
namespace fs = std::filesystem;

namespace {

// Red and green show a pixel's position, while blue alternates between 0.25 and 0.75 like a
// checkerboard, so a shift by one pixel is visible.
std::array<float, 4> gradient(int x, int y, int width, int height) {
    return {static_cast<float>(x) / width, static_cast<float>(y) / height, 0.25f + 0.5f * ((x + y) % 2), 1};
}

Frame gradientFrame(PixelLayout layout, int width, int height) {
    Frame frame(layout, width, height);
    frame.fill([&](int x, int y) { return gradient(x, y, width, height); });
    return frame;
}

// Endings added to snapshotBase for the pictures of a plain set; the empty one is the base
// picture. The look picture is left out, as it is written only when a look is asked for.
const char* const kSetParts[] = {"", "-key", "-out"};

}  // namespace

TEST(Snapshot, ReducesToAtMost320PixelsWideKeepingTheShape) {
    testsupport::TempHome home;
    const auto settings = testgrades::settingsFor({});
    const struct {
        // Only the width is limited, so 1 x 4000 stays as it is. The height is scaled along and
        // kept at 1 or more: 4000 x 1 would give 0.08, and 641 x 3 gives 1.497, so both end at 1.
        int width, height, w, h;
    } cases[] = {{100, 50, 100, 50}, {3840, 2160, 320, 180}, {4000, 1, 320, 1}, {1, 4000, 1, 4000}, {641, 3, 320, 1}};
    int64_t request = 1;
    for (const auto& c : cases) {
        Frame frame = gradientFrame(PixelLayout::Bgra32f, c.width, c.height);
        ASSERT_TRUE(snapshotNeeded(request, -1));
        writeSnapshotSet(frame.view(), request, -1, *settings);
        EXPECT_FALSE(snapshotNeeded(request, -1));
        for (const char* part : kSetParts)
            EXPECT_TRUE(testpng::pictureFilesAgree(snapshotBase(request) + part, c.w, c.h)) << c.width << "x" << c.height;
        EXPECT_FALSE(fs::exists(snapshotBase(request) + "-look.ppm"));
        // Each case needs a new number, since a finished set under the old one would count as done
        // and nothing would be written.
        ++request;
    }
}

TEST(Snapshot, NeutralControlsShowTheIncomingFrameAtEveryPoint) {
    testsupport::TempHome home;
    const auto settings = testgrades::settingsFor({});
    // Without reduction an 8-bit frame's bytes pass unchanged into every picture.
    Frame frame = gradientFrame(PixelLayout::Argb8, 40, 30);
    writeSnapshotSet(frame.view(), 3, -1, *settings);
    std::vector<uint8_t> expected;
    // Built row by row in red, green, blue order without alpha, which is how the decoder returns
    // pixels. The values are read back from the frame, so they are already whole bytes.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int ch = 0; ch < 3; ++ch) expected.push_back(videoByte(frame.at(x, y)[ch]));
    for (const char* part : kSetParts) EXPECT_EQ(testpng::decodePng(snapshotBase(3) + part + ".png").rgb, expected) << part;
}

TEST(Snapshot, OutputPictureOfAnEvenFrameMatchesTheRenderedFrame) {
    testsupport::TempHome home;
    // With no neighbour to differ from, the snapshot's reduced pipeline and the frame driver must agree.
    testgrades::Controls grade = testgrades::everySection();
    // Removed before either route runs: the same grade feeds both valuesFor and settingsFor, so
    // the two still get equal controls.
    std::erase_if(grade, [](const auto& control) {
        const std::string key = control.first;
        return key == "Sharpen" || key == "Vignette Amount" || key == "Key Denoise" || key == "Key Blur";
    });
    const int width = 64, height = 36;
    const std::array<float, 4> colour = {0.62f, 0.35f, 0.2f, 1};
    Frame in(PixelLayout::Bgra32f, width, height), out(PixelLayout::Bgra32f, width, height);
    in.fill([&](int, int) { return colour; });

    FrameRequest request;
    request.layout = PixelLayout::Bgra32f;
    request.geometry.layerWidth = width;
    request.geometry.layerHeight = height;
    // The request holds only pointers into the two frames, so both must stay alive and keep their
    // buffers until renderFrame returns.
    request.input = {in.bytes.data(), in.rowBytes, width, height};
    request.output = {out.bytes.data(), out.rowBytes, width, height};
    ASSERT_EQ(renderFrame(request, testgrades::valuesFor(grade)).status, FrameStatus::Rendered);

    // Width and height are passed to match the layer size in the request above.
    writeSnapshotSet(in.view(), 4, -1, *testgrades::settingsFor(grade, width, height));
    const auto picture = testpng::decodePng(snapshotBase(4) + "-out.png");
    ASSERT_TRUE(picture.ok);
    // One pixel is enough, as the input is a single flat colour.
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(picture.rgb[ch], videoByte(out.at(0, 0)[ch])) << ch;
    // Without this check, two routes that both ignored the grade would pass.
    EXPECT_NE(picture.rgb, testpng::decodePng(snapshotBase(4) + ".png").rgb);  // the grade shows
}

TEST(Snapshot, WritesOnlyWhatIsMissing) {
    testsupport::TempHome home;
    const auto settings = testgrades::settingsFor({{"Exposure", 1}});
    Frame frame = gradientFrame(PixelLayout::Bgra32f, 50, 20);
    writeSnapshotSet(frame.view(), 12, -1, *settings);
    // An unchanged write time on this file is the evidence, here and further down, that later
    // calls did not write it again.
    const auto keyTime = fs::last_write_time(snapshotBase(12) + "-key.ppm");

    // Base present, no look asked: nothing to do.
    EXPECT_FALSE(snapshotNeeded(12, -1));
    writeSnapshotSet(frame.view(), 12, -1, *settings);
    EXPECT_EQ(fs::last_write_time(snapshotBase(12) + "-key.ppm"), keyTime);

    // A look preview asked later: only the look picture is written. Without a loadable LUT it shows the
    // base through Basic Correction alone.
    EXPECT_TRUE(snapshotNeeded(12, 5));
    writeSnapshotSet(frame.view(), 12, 5, *settings);
    EXPECT_FALSE(snapshotNeeded(12, 5));
    EXPECT_TRUE(testpng::pictureFilesAgree(snapshotBase(12) + "-look", 50, 20));
    EXPECT_EQ(fs::last_write_time(snapshotBase(12) + "-key.ppm"), keyTime);
    // Exposure is the only control set, so the key picture and the look picture must show the same
    // pixels.
    EXPECT_EQ(testpng::decodePng(snapshotBase(12) + "-look.png").rgb, testpng::decodePng(snapshotBase(12) + "-key.png").rgb);
}

TEST(Snapshot, ASetThatFailedPartWayIsCompletedAtALaterFrame) {
    testsupport::TempHome home;
    const auto settings = testgrades::settingsFor({});
    Frame frame = gradientFrame(PixelLayout::Argb8, 30, 10);
    const std::string base = snapshotBase(8);
    fs::create_directories(base + "-out.png/blocked");  // the output picture cannot be moved into place

    writeSnapshotSet(frame.view(), 8, -1, *settings);
    EXPECT_TRUE(fs::exists(base + "-key.ppm"));
    EXPECT_FALSE(fs::exists(base + "-out.ppm"));
    // The base picture is written after the others, so its absence marks an unfinished set and
    // keeps snapshotNeeded true. If it came first, a failure like this one would not be made good
    // at a later frame.
    EXPECT_FALSE(fs::exists(base + ".ppm"));
    EXPECT_TRUE(snapshotNeeded(8, -1));

    fs::remove_all(base + "-out.png");
    // The same request number is used again: with the obstacle gone, the second call must fill in
    // what is missing.
    writeSnapshotSet(frame.view(), 8, -1, *settings);
    for (const char* part : kSetParts) EXPECT_TRUE(testpng::pictureFilesAgree(base + part, 30, 10)) << part;
    EXPECT_FALSE(snapshotNeeded(8, -1));
}

TEST(Snapshot, MakesTheCacheFolderAndGivesUpWithoutHome) {
    {
        // The inner scope ends this temporary home before HOME is read and changed below.
        testsupport::TempHome home(false);
        Frame frame = gradientFrame(PixelLayout::Bgra32f, 4, 4);
        writeSnapshotSet(frame.view(), 1, -1, *testgrades::settingsFor({}));
        EXPECT_TRUE(fs::exists(home.cache() / "snapshot-1.ppm"));
    }
    // Copied into a string because the pointer from getenv may not survive the setenv call that
    // follows.
    const std::string home = std::getenv("HOME");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(snapshotBase(1), "");
    EXPECT_EQ(referencePath(1), "");
    // No file exists, yet nothing is needed: without a path there is nowhere to write, so the
    // answer must be false.
    EXPECT_FALSE(snapshotNeeded(1, -1));
    ::setenv("HOME", home.c_str(), 1);
}

TEST(Reduction, SamplesEveryPixelOfANarrowBoxAndFourPointsOfAWideOne) {
    // Each pixel's red is its column, green its row: the average tells which pixels were sampled.
    Frame frame(PixelLayout::Bgra32f, 40, 6);
    // Values go well past 1, which works because a float frame stores them unclamped.
    frame.fill([](int x, int y) { return std::array<float, 4>{static_cast<float>(x), static_cast<float>(y), 1, 1}; });
    const FrameView view = frame.view();
    const struct {
        int w, h, x, y;
        SourceBox box;
        float red, green;
    } cases[] = {
        {40, 6, 5, 2, {5, 6, 2, 3}, 5, 2},              // one pixel
        {20, 3, 1, 1, {2, 4, 2, 4}, 2.5f, 2.5f},        // two by two: every pixel
        {13, 2, 0, 1, {0, 3, 3, 6}, 1, 4},              // three by three: every pixel
        {5, 1, 1, 0, {8, 16, 0, 6}, 11, 2},            // 8 across: 8, 10, 12, 14; 6 down: 0, 1, 3, 4
        {3, 6, 2, 5, {26, 40, 5, 6}, 31, 5},            // 14 across: 26, 29, 33, 36
    };
    for (const auto& c : cases) {
        // A box runs from x * width / w to (x + 1) * width / w, cut to whole numbers, with the end
        // left out. Column 2 of 3 over 40 pixels gives 26 to 40.
        const SourceBox box = sourceBox(view, c.w, c.h, c.x, c.y);
        EXPECT_EQ(std::tie(box.c0, box.c1, box.r0, box.r1), std::tie(c.box.c0, c.box.c1, c.box.r0, c.box.r1))
            << c.w << "x" << c.h;
        // Sides longer than four pixels are sampled at four points, start + i * length / 4 cut
        // down. From 26 over 14 pixels these are 26, 29, 33 and 36, with an average of 31.
        const Rgb average = averageOver(view, box);
        EXPECT_FLOAT_EQ(average[0], c.red) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(average[1], c.green) << c.w << "x" << c.h;
    }
}

TEST(Reference, WholeFrameIsReducedAndTheCropIsCopiedWithItsFrameSize) {
    testsupport::TempHome home;
    Frame frame = gradientFrame(PixelLayout::Bgra32f, 3840, 2160);
    // A small request number such as 7 asks for the whole frame and gets no text file;
    // 1'000'000'007 below asks for the crop.
    writeReference(frame.view(), 7);
    const auto whole = testpng::decodePpm(home.cache() / "reference-7.ppm");
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.width, 1920);
    EXPECT_EQ(whole.height, 1080);
    EXPECT_FALSE(fs::exists(home.cache() / "reference-7.txt"));
    // Pixel (10, 20) covers the source box of columns 20, 21 and rows 40, 41.
    const Rgb expected = averageOver(frame.view(), {20, 22, 40, 42});
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(whole.rgb[(20 * 1920 + 10) * 3 + ch], videoByte(expected[ch]));

    ASSERT_TRUE(referenceNeeded(1'000'000'007));
    writeReference(frame.view(), 1'000'000'007);
    EXPECT_FALSE(referenceNeeded(1'000'000'007));
    const auto crop = testpng::decodePpm(home.cache() / "reference-1000000007.ppm");
    ASSERT_TRUE(crop.ok);
    EXPECT_EQ(crop.width, 1920);
    EXPECT_EQ(crop.height, 1080);
    // The text file gives the size of the full frame, not of the crop, which the picture alone
    // could not tell.
    EXPECT_EQ(testsupport::readText(home.cache() / "reference-1000000007.txt"), "3840 2160\n");
    for (const auto& [x, y] : {std::pair{0, 0}, {1919, 1079}, {777, 333}})
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(crop.rgb[(static_cast<size_t>(y) * 1920 + x) * 3 + ch], videoByte(frame.at(x + 960, y + 540)[ch]));
}

TEST(Reference, CropOfASmallFrameIsTheWholeFrameAndAFinishedPictureIsKept) {
    testsupport::TempHome home;
    Frame frame = gradientFrame(PixelLayout::Argb8, 1280, 720);
    writeReference(frame.view(), 1'000'000'001);
    const auto crop = testpng::decodePpm(home.cache() / "reference-1000000001.ppm");
    ASSERT_TRUE(crop.ok);
    // 1280 x 720 fits inside the 1920 x 1080 crop, so nothing is cut off and pixel (0, 0) stays
    // the first one.
    EXPECT_EQ(std::tie(crop.width, crop.height), std::tie(frame.width, frame.height));
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(crop.rgb[ch], videoByte(frame.at(0, 0)[ch]));
    EXPECT_EQ(testsupport::readText(home.cache() / "reference-1000000001.txt"), "1280 720\n");

    // The companion removes a file to ask again; the effect never replaces a finished one.
    testsupport::writeText(home.cache() / "reference-3.ppm", "kept");
    EXPECT_FALSE(referenceNeeded(3));
    writeReference(frame.view(), 3);
    EXPECT_EQ(testsupport::readText(home.cache() / "reference-3.ppm"), "kept");
    // Request 0 means that nothing was asked for, so even a direct call to writeReference must
    // leave no file.
    EXPECT_FALSE(referenceNeeded(0));
    writeReference(frame.view(), 0);
    EXPECT_FALSE(fs::exists(home.cache() / "reference-0.ppm"));
}
