// ffmpeg, melt and GStreamer grade frames through the installed-style filter; `tolvar render --grade`
// renders the same frames through the effect module. The pictures must match byte for byte.
#include "tests/e2e/Cli.h"
#include "tests/frei0r/BoundedRun.h"
#include "tests/frei0r/Filter.h"
#include "tests/frei0r/Tools.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

using frei0rtest::Frei0rTools;
using frei0rtest::ffmpeg;
using frei0rtest::melt;
using frei0rtest::meltProfile;
using frei0rtest::pixelsOf;
using frei0rtest::tolvarRender;

namespace {

constexpr const char* kGrade =
    "\xEF\xBB\xBF# a cool, contrasty grade, saved with a byte-order mark\n"
    "Exposure=0.4\nContrast=40\nTemperature=-30\nHighlights=-25\nVibrance=35\nSharpen=50\n"
    "Midtones Wheel Y=0.15\nVignette Amount=-1\nKey H Low=0.5\nKey H High=0.7\nHSL Saturation=140\n";

}  // namespace

TEST_F(Frei0rTools, FfmpegGradesAsTolvarRenderDoes) {
    const std::string in = frame("in.ppm", 48, 20), grade = write("look.grade", kGrade);
    tolvarRender("'" + in + "' '" + at("tolvar.ppm") + "' --grade '" + grade + "'");
    const auto run = frei0rtest::runBounded(withFilter(ffmpeg(in, grade, at("ffmpeg.ppm"))));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");  // no word of padded rows at a width of 48
    EXPECT_EQ(pixelsOf(at("ffmpeg.ppm")), pixelsOf(at("tolvar.ppm")));
    EXPECT_NE(pixelsOf(at("ffmpeg.ppm")), pixelsOf(in));

    // ffmpeg sets parameters by position: Basic On, Temperature, Tint, Saturation, Exposure follow the grade,
    // each a fraction of its range; Basic On and Tint at their defaults leave the grade file's values.
    tolvarRender("'" + in + "' '" + at("tolvar2.ppm") + "' --grade '" + grade +
                 "' --set Temperature=12.5 --set 'Basic Saturation=125' --set Exposure=-0.625");
    const auto set = frei0rtest::runBounded(
        withFilter(ffmpeg(in, grade + "|y|0.5625|0.5|0.625|0.4375", at("ffmpeg2.ppm"))));
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_EQ(pixelsOf(at("ffmpeg2.ppm")), pixelsOf(at("tolvar2.ppm")));
}

TEST_F(Frei0rTools, MeltGradesAsTolvarRenderDoesAtOddWidths) {
    const std::string grade = write("look.grade", kGrade);
    for (const auto& [width, height] : {std::pair{17, 9}, std::pair{32, 18}}) {
        const std::string in = frame("in.ppm", width, height), profile = meltProfile(*this, width, height);
        tolvarRender("'" + in + "' '" + at("tolvar.ppm") + "' --grade '" + grade + "'");
        const auto run = frei0rtest::runBounded(withFilter(melt(profile, in, "0='" + grade + "'", at("melt.ppm"))));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output.find("padded"), std::string::npos) << run.output;  // melt brings libavfilter too
        EXPECT_EQ(pixelsOf(at("melt.ppm")), pixelsOf(at("tolvar.ppm"))) << width << "x" << height;
        EXPECT_NE(pixelsOf(at("melt.ppm")), pixelsOf(in));
    }

    // MLT also sets parameters by name; a set one wins over the grade file.
    const std::string in = frame("in.ppm", 17, 9), profile = meltProfile(*this, 17, 9);
    tolvarRender("'" + in + "' '" + at("tolvar.ppm") + "' --grade '" + grade +
                 "' --set Exposure=-1.25 --set 'Vignette On=off'");
    const auto run = frei0rtest::runBounded(
        withFilter(melt(profile, in, "0='" + grade + "' Exposure=0.375 'Vignette On=0'", at("melt.ppm"))));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pixelsOf(at("melt.ppm")), pixelsOf(at("tolvar.ppm")));

    // A button set off is no press: the key the grade sets (every pixel, greyed) stays.
    const std::string keyed = write("keyed.grade", "Key H Low=0\nKey H High=1\nKey S Low=0\nKey S High=1\n"
                                                   "Key L Low=0\nKey L High=1\nHSL Saturation=0\n");
    tolvarRender("'" + in + "' '" + at("tolvar-keyed.ppm") + "' --grade '" + keyed + "'");
    const auto keyedRun = frei0rtest::runBounded(
        withFilter(melt(profile, in, "0='" + keyed + "' 'Key Reset=0'", at("melt-keyed.ppm"))));
    ASSERT_EQ(keyedRun.status, 0) << keyedRun.output;
    EXPECT_EQ(pixelsOf(at("melt-keyed.ppm")), pixelsOf(at("tolvar-keyed.ppm")));
}

// ffmpeg 5.1 pads each row to 64 bytes where a frei0r frame's rows are packed: the filter reads the padded
// rows at every width, portrait phone video among them, with the grade's neighbourhood steps (Sharpen, the
// vignette) seeing the frame as it is.
TEST_F(Frei0rTools, FfmpegThatPadsRowsGradesEveryWidth) {
    const std::string grade = write("look.grade", kGrade);
    for (const auto& [width, height] : {std::pair{17, 9}, std::pair{1080, 1920}}) {
        const std::string in = frame("in.ppm", width, height);
        tolvarRender("'" + in + "' '" + at("tolvar.ppm") + "' --grade '" + grade + "'");
        const auto run = frei0rtest::runBounded(withFilter(ffmpeg(in, grade, at("ffmpeg.ppm"))));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(pixelsOf(at("ffmpeg.ppm")), pixelsOf(at("tolvar.ppm"))) << width << "x" << height;
    }
}

// melt with the filter's threads property hands each frame over in slices: the filter says so once and passes
// the frames unchanged, rather than give each slice a vignette of its own. It can tell only from the second
// slice on, so the first frame's first slice is graded.
TEST_F(Frei0rTools, MeltsSliceThreadingIsRefusedWithOneLine) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "MLT makes one slice on one processor";
    const std::string in = frame("in.ppm", 24, 14), grade = write("look.grade", kGrade);
    const std::string profile = meltProfile(*this, 24, 14);
    const auto run = frei0rtest::runBounded(withFilter(
        "melt -quiet -profile '" + profile + "' '" + in + "' out=2 -filter frei0r.tolvar_color 0='" + grade +
        "' threads=2 -consumer 'avformat:" + at("%d.ppm") + "' vcodec=ppm"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "tolvar_color: the host hands each frame over in slices (MLT's threads property), which "
                          "would be graded as frames of their own; frames pass unchanged. Remove the filter's "
                          "threads property: the filter grades each frame on every core itself\n");
    for (const char* later : {"2.ppm", "3.ppm"}) EXPECT_EQ(pixelsOf(at(later)), pixelsOf(in)) << later;
}

TEST_F(Frei0rTools, AGradeAtFaultLeavesTheToolsFramesUnchanged) {
    const std::string in = frame("in.ppm", 32, 8), grade = write("bad.grade", "Exposure=1\nContrast: 20\n");
    const auto run = frei0rtest::runBounded(withFilter(ffmpeg(in, grade, at("ffmpeg.ppm"))));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pixelsOf(at("ffmpeg.ppm")), pixelsOf(in));
    EXPECT_NE(run.output.find("tolvar_color: " + grade + ":2: \"Contrast: 20\" is not NAME=VALUE"), std::string::npos)
        << run.output;
}

std::string gstLaunch(const std::string& in, const std::string& properties, const std::string& out) {
    return "gst-launch-1.0 -q filesrc location='" + in + "' ! pnmdec ! videoconvert ! frei0r-filter-tolvar-color " +
           properties + " ! videoconvert ! pnmenc ! filesink location='" + out + "'";
}

// GStreamer pushes every property's default into the filter; the grade file's values stay all the same.
TEST_F(Frei0rTools, GStreamerGradesAsTolvarRenderDoes) {
    const std::string in = frame("in.ppm", 17, 9), grade = write("look.grade", kGrade);
    tolvarRender("'" + in + "' '" + at("tolvar.ppm") + "' --grade '" + grade + "'");
    const auto run = frei0rtest::runBounded(withFilter(gstLaunch(in, "grade='" + grade + "'", at("gst.ppm"))));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pixelsOf(at("gst.ppm")), pixelsOf(at("tolvar.ppm")));
    EXPECT_NE(pixelsOf(at("gst.ppm")), pixelsOf(in));

    // One number set, one set to its default (Contrast stays the grade file's 40), one switch.
    tolvarRender("'" + in + "' '" + at("tolvar2.ppm") + "' --grade '" + grade +
                 "' --set Exposure=-0.625 --set 'Vignette On=off'");
    const auto set = frei0rtest::runBounded(withFilter(
        gstLaunch(in, "grade='" + grade + "' exposure=0.4375 contrast=0.5 vignette-on=false", at("gst2.ppm"))));
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_EQ(pixelsOf(at("gst2.ppm")), pixelsOf(at("tolvar2.ppm")));
}

// The "Key Mask" popup set from outside drives the hidden "Key Mask Mode", in the tool and in the filter;
// "Key Reset" resets the key.
TEST_F(Frei0rTools, TheKeyMaskPopupSetFromOutsideChangesTheMask) {
    const std::string in = frame("in.ppm", 17, 9), grade = write("look.grade", kGrade);
    const std::string common = "'" + in + "' --grade '" + grade + "' --set 'Key Show Mask=on' ";
    tolvarRender(common + "'" + at("popup.ppm") + "' --set 'Key Mask=3'");
    tolvarRender(common + "'" + at("mode.ppm") + "' --set 'Key Mask Mode=2'");
    tolvarRender(common + "'" + at("plain.ppm") + "'");
    EXPECT_EQ(pixelsOf(at("popup.ppm")), pixelsOf(at("mode.ppm")));
    EXPECT_NE(pixelsOf(at("popup.ppm")), pixelsOf(at("plain.ppm")));
    // "Key Reset" pressed from outside resets the key set before it.
    const std::string wideKey = "--set 'Key H Low=0' --set 'Key H High=1' --set 'Key S Low=0' --set 'Key S High=1' "
                                "--set 'Key L Low=0' --set 'Key L High=1' ";
    tolvarRender(common + "'" + at("reset.ppm") + "' " + wideKey + "--set 'Key Reset=on'");
    tolvarRender(common + "'" + at("nokey.ppm") + "' --set 'Key H Low=0.5' --set 'Key H High=0.5'");
    tolvarRender(common + "'" + at("keyed.ppm") + "' " + wideKey);
    EXPECT_EQ(pixelsOf(at("reset.ppm")), pixelsOf(at("nokey.ppm")));
    EXPECT_NE(pixelsOf(at("reset.ppm")), pixelsOf(at("keyed.ppm")));

    const auto run = frei0rtest::runBounded(withFilter(
        gstLaunch(in, "grade='" + grade + "' key-show-mask=true key-mask=1", at("gst.ppm"))));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pixelsOf(at("gst.ppm")), pixelsOf(at("popup.ppm")));
}

// GStreamer's inspector lists every parameter as a property: numbers from 0 to 1 with the default as a
// fraction, switches as booleans, each with its explanation.
TEST_F(Frei0rTools, GStreamersInspectorShowsEveryParameterWithItsRange) {
    const auto run = frei0rtest::runBounded(withFilter("gst-inspect-1.0 frei0r-filter-tolvar-color"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("CRITICAL"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("WARNING"), std::string::npos) << run.output;
    // Each property starts a line indented by two spaces; its flags and type follow, indented further.
    std::map<std::string, std::string> blocks;
    std::istringstream lines(run.output.substr(run.output.find("Element Properties:")));
    std::string property;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("  ") && line.size() > 2 && line[2] != ' ') property = line.substr(2, line.find_first_of(" :", 2) - 2);
        if (!property.empty()) blocks[property] += line + "\n";
    }
    const auto& module = frei0rtest::FilterModule::get();
    frei0rtest::Filter fresh(8, 8);
    for (int index = 0; index < module.parameterCount(); ++index) {
        f0r_param_info_t info{};
        module.paramInfo(&info, index);
        property = info.name;  // as GStreamer spells it: lower case, '-' for what is no letter or digit
        for (char& c : property) c = std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '-';
        ASSERT_EQ(blocks.count(property), 1u) << property << " is missing:\n" << run.output;
        const std::string& block = blocks[property];
        EXPECT_NE(block.find(": " + std::string(info.explanation)), std::string::npos) << block;
        if (info.type == F0R_PARAM_DOUBLE) {
            char range[96];
            std::snprintf(range, sizeof range, "Range: %15.7g - %15.7g Default: %15.7g", 0.0, 1.0, fresh.get(info.name));
            EXPECT_NE(block.find(range), std::string::npos) << block << "\nwants " << range;
        } else if (info.type == F0R_PARAM_BOOL) {
            EXPECT_NE(block.find(fresh.get(info.name) != 0 ? "Boolean. Default: true" : "Boolean. Default: false"),
                      std::string::npos) << block;
        }
    }
}

// A program that hangs once is stopped and run again; one that hangs twice fails the test, by name.
TEST(BoundedRun, StopsAHungProgramAndRunsItOnceMore) {
    const fs::path marker = e2e::testHome() / "bounded-run-marker";
    fs::remove(marker);
    const std::string hangsOnce = "[ -e '" + marker.string() + "' ] || { touch '" + marker.string() + "'; sleep 20; }";
    testing::internal::CaptureStderr();
    const auto run = frei0rtest::runBounded(hangsOnce, std::chrono::seconds(1));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(said, "[ did not end within 1 s and was stopped; running it once more\n");
    EXPECT_EQ(frei0rtest::programOf("FREI0R_PATH=/x GST_REGISTRY=/y melt -quiet a.mp4"), "melt");

    EXPECT_NONFATAL_FAILURE(frei0rtest::runBounded("sleep 20", std::chrono::seconds(1)),
                            "sleep did not end within 1 s, twice");
}
