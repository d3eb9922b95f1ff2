// The custom controls drawn through hostsim's drawing suites, and tolvar panel.
#include "hostsim/Host.h"
#include "tests/compare/PngDecoder.h"
#include "tests/e2e/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kCustomControls[] = {"Tint Wheels",      "RGB Curve",        "Hue vs Sat Curve", "Hue vs Hue Curve",
                                       "Hue vs Luma Curve", "Luma vs Sat Curve", "Sat vs Sat Curve", "Color Wheels",
                                       "HSL Key",          "HSL Wheels"};

struct Panel : ::testing::Test {
    void SetUp() override {
        e2e::testHome();
        host.start();
    }
    hostsim::Host host;

    // Every custom control drawn at (0, 0) 300 x 200 into its own picture.
    std::vector<std::vector<uint8_t>> drawAll(float pictureScale) {
        std::vector<std::vector<uint8_t>> pictures;
        for (const char* key : kCustomControls) {
            hostsim::PanelPicture picture(300, 200, pictureScale, 0);
            host.drawing.target = &picture;
            const PF_EventExtra event = host.drawControl(host.indexOf(key), {0, 0, 300, 200});
            EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT) << key;
            pictures.push_back(picture.rgb);
        }
        host.drawing.target = nullptr;
        return pictures;
    }
};

}  // namespace

TEST_F(Panel, EveryCustomControlDrawsWithItsSuitesAndObjectsReleased) {
    const auto pictures = drawAll(1);
    EXPECT_TRUE(host.suitesBalanced());
    EXPECT_EQ(host.acquired("DRAWBOT Supplier Suite"), 10);
    EXPECT_EQ(host.drawing.liveObjects, 0);
    EXPECT_EQ(host.drawing.images.size(), 10u);
    // Labels: two tint wheels, three colour wheels, H S L; the single HSL wheel has none.
    EXPECT_EQ(host.drawing.texts.size(), 8u);
    EXPECT_EQ(host.drawing.texts[0].text, "Shadow Tint");
    // The control's background reaches the picture: 0.055 x 255 + 0.5, truncated.
    EXPECT_EQ(pictures[0][0], 14);
}

TEST_F(Panel, EitherByteOrderAndAnyScaleComposeTheSamePicture) {
    const auto bgra = drawAll(1);
    host.drawing.takesBgra = false;
    EXPECT_EQ(drawAll(1), bgra);
    EXPECT_EQ(host.drawing.images.back().layout, kDRAWBOT_PixelLayout_32ARGB_Straight);

    // A canvas at screen scale 2 is twice as large and set to scale factor 2, so it covers the same frame.
    host.drawing.takesBgra = true;
    host.drawing.screenScale = 2;
    const auto sharp = drawAll(2);
    EXPECT_EQ(host.drawing.images.back().width, 600);
    EXPECT_FLOAT_EQ(host.drawing.images.back().scaleFactor, 2);
    // A scale-1 canvas shown in a scale-2 picture: each canvas pixel becomes 2 x 2.
    host.drawing.screenScale = 1;
    const auto enlarged = drawAll(2);
    EXPECT_EQ(enlarged[0].size(), sharp[0].size());
    EXPECT_EQ(enlarged[0][(2 * 600 + 2) * 3], bgra[0][(1 * 300 + 1) * 3]);
}

TEST_F(Panel, TheToolDrawsThePanelLikeItsReference) {
    const fs::path folder = e2e::testHome() / "panel";
    fs::create_directories(folder);
    const std::string out = (folder / "panel-400.png").string();
    const e2e::CliRun run = e2e::runTolvar("panel " + out + " --width 400 --layout");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Tint Wheels 0 28 400 110\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("HSL Key 0 1662 400 150\n"), std::string::npos) << run.output;

    const testpng::Decoded drawn = testpng::decodePng(out);
    const testpng::Decoded reference = testpng::decodePng(std::string(TOLVAR_TEST_DATA) + "/panel/panel-400.png");
    ASSERT_TRUE(drawn.ok && reference.ok);
    ASSERT_EQ(drawn.width, reference.width);
    ASSERT_EQ(drawn.height, reference.height);
    // Exact, text included: the text comes from the FreeType and DejaVu Sans that scripts/setup installs.
    // After a deliberate change of the drawing, look at the new picture and copy it over the reference.
    size_t differing = 0;
    for (size_t i = 0; i < drawn.rgb.size(); ++i) differing += drawn.rgb[i] != reference.rgb[i];
    EXPECT_EQ(differing, 0u) << "compare " << out << " with tests/data/panel/panel-400.png";
}

TEST_F(Panel, TheToolRefusesBadOptionsAndWritesNothing) {
    const fs::path folder = e2e::testHome() / "panel-errors";
    fs::create_directories(folder);
    const std::string out = (folder / "p.png").string();
    const std::pair<std::string, std::string> cases[] = {
        {"--width 20", "--width takes a whole number from 50 to 4000"},
        {"--scale 5", "--scale takes a whole number from 1 to 4"},
        {"--width 4000 --scale 4", "is 16000 device pixels across; a panel picture is at most 8192"},
        {"--set Nonsense=1", "Nonsense"},
        {"--frobnicate", "unknown option"},
    };
    for (const auto& [options, message] : cases) {
        const e2e::CliRun run = e2e::runTolvar("panel " + out + " " + options);
        EXPECT_EQ(run.status, 2) << options;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(out)) << options;
    }
}

TEST_F(Panel, GesturesThroughTheHostLeaveTheSuitesBalancedAndAskForRedraws) {
    const int wheels = host.indexOf("Color Wheels");
    const PF_Rect frame{0, 0, 600, 300};
    // The midtones wheel: size 172.2 at (15.5 + 201.2125, 14), its centre near (302.8, 100.1).
    const PF_EventExtra click = host.clickControl(wheels, frame, {301, 100});
    EXPECT_EQ(click.send_drag, 1);
    EXPECT_EQ(click.evt_out_flags, PF_EO_HANDLED_EVENT | PF_EO_UPDATE_NOW);
    const PF_EventExtra last = host.dragControl(wheels, frame, {301, 14}, true);
    EXPECT_EQ(last.evt_out_flags & PF_EO_HANDLED_EVENT, PF_EO_HANDLED_EVENT);
    EXPECT_NEAR(host.value("Midtones Wheel X"), 1, 0.01);
    ASSERT_FALSE(host.invalidatedRects.empty());
    EXPECT_EQ(host.invalidatedRects.back().right, 600);

    const PF_EventExtra miss = host.clickControl(wheels, frame, {2, 290});
    EXPECT_EQ(miss.evt_out_flags, 0);
    EXPECT_EQ(miss.send_drag, 0);
    EXPECT_TRUE(host.suitesBalanced());
}

TEST_F(Panel, TheToolSendsGesturesAndPrintsWhatTheyChanged) {
    const fs::path folder = e2e::testHome() / "panel-gestures";
    fs::create_directories(folder);
    const std::string out = (folder / "p.png").string();
    // HSL Key at y 1662 in the 400-wide panel: swatch 4 at (235, 1669.5); the three-wheels switch of
    // HSL Wheels at (63, 1848).
    const e2e::CliRun run = e2e::runTolvar("panel " + out + " --width 400 --click 235,1669 --click 63,1848 --click 5,3");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("click 235,1669 on HSL Key:\n  Key H Low: 0.5 -> 0.579\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("click 63,1848 on HSL Wheels:\n  HSL Three Wheels: 0 -> 1\n"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("click 5,3: no custom control there\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(out));

    const e2e::CliRun bad = e2e::runTolvar("panel " + out + ".png --click 3");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.output.find("--click takes X,Y[,2][,cmd]"), std::string::npos) << bad.output;
}

TEST_F(Panel, ADoubleClickRecentresAColourWheel) {
    const fs::path folder = e2e::testHome() / "panel-double-click";
    fs::create_directories(folder);
    const std::string out = (folder / "p.png").string();
    // Color Wheels at y 1454 in the 400-wide panel; the midtones wheel is moved, then double-clicked off its
    // centre: it comes back to the centre, with no drag after it to move the marker under the cursor.
    const e2e::CliRun run = e2e::runTolvar("panel " + out + " --width 400 --drag 200,1514:225,1530 --click 215,1520,2");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("click 215,1520,2 on Color Wheels:\n  Midtones Wheel X: -0.14 -> 0\n"
                              "  Midtones Wheel Y: -0.391 -> 0\n"),
              std::string::npos)
        << run.output;
}
