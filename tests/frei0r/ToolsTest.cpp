// ffmpeg and melt grade frames through the installed-style filter; `tolvar render --grade` renders the same
// frames through the effect module. The pictures must match byte for byte.
#include "tests/e2e/Cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Frei0rTools : ::testing::Test {
    void SetUp() override {
#ifdef TOLVAR_SANITIZED
        GTEST_SKIP() << "ffmpeg and melt cannot load a module built with the sanitizers";
#endif
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = e2e::testHome() / ("tools-" + test);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    std::string at(const std::string& name) const { return (folder / name).string(); }
    std::string write(const std::string& name, const std::string& text) const {
        std::ofstream(at(name), std::ios::binary) << text;
        return at(name);
    }
    // The frame in a binary PPM; opaque, since the tools and tolvar render treat alpha in files differently.
    std::string frame(const std::string& name, int width, int height) const {
        std::ostringstream text;
        text << "P6\n" << width << " " << height << "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    text.put(static_cast<char>((x * 41 + y * 83 + c * 67 + (x * y) % 31) & 0xFF));
        return write(name, text.str());
    }
    // ffmpeg and melt find the filter the way they find installed ones: FREI0R_PATH names its folder.
    static std::string withFilter(const std::string& command) {
        return "FREI0R_PATH='" + fs::path(TOLVAR_FREI0R_MODULE).parent_path().string() + "' " + command;
    }
    fs::path folder;
};

// The pixels of a binary PPM, after its header.
std::string pixelsOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    file >> magic >> width >> height >> maxval;
    file.get();
    std::ostringstream rest;
    rest << file.rdbuf();
    if (magic != "P6" || maxval != 255) return "not an 8-bit PPM: " + path;
    return std::to_string(width) + "x" + std::to_string(height) + ":" + rest.str();
}

void tolvarRender(const std::string& arguments) {
    const auto run = e2e::runTolvar("render -q " + arguments);
    ASSERT_EQ(run.status, 0) << run.output;
}

std::string ffmpeg(const std::string& in, const std::string& params, const std::string& out) {
    return "ffmpeg -nostdin -v error -y -i '" + in + "' -vf \"frei0r=filter_name=tolvar_color:filter_params=" +
           params + "\" -frames:v 1 -update 1 '" + out + "'";
}

// A profile of the frame's own size, so melt neither scales nor pads it.
std::string meltProfile(const Frei0rTools& test, int width, int height) {
    std::ostringstream text;
    text << "description=frame\nframe_rate_num=25\nframe_rate_den=1\nwidth=" << width << "\nheight=" << height
         << "\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=" << width
         << "\ndisplay_aspect_den=" << height << "\ncolorspace=709\n";
    return test.write("profile", text.str());
}

std::string melt(const std::string& profile, const std::string& in, const std::string& filterArgs,
                 const std::string& out) {
    return "melt -quiet -profile '" + profile + "' '" + in + "' out=0 -filter frei0r.tolvar_color " + filterArgs +
           " -consumer 'avformat:" + out + "' vcodec=ppm update=1";
}

constexpr const char* kGrade =
    "\xEF\xBB\xBF# a cool, contrasty grade, saved with a byte-order mark\n"
    "Exposure=0.4\nContrast=40\nTemperature=-30\nHighlights=-25\nVibrance=35\nSharpen=50\n"
    "Midtones Wheel Y=0.15\nVignette Amount=-1\nKey H Low=0.5\nKey H High=0.7\nHSL Saturation=140\n";

}  // namespace

// ffmpeg 5.1 pads each row of its frames to 64 bytes and hands the padded rows to frei0r filters, which take
// rows packed; its frames must be 16 pixels wide or a multiple of that to arrive intact. Later ffmpeg
// packs the rows for frei0r filters.
TEST_F(Frei0rTools, FfmpegGradesAsTolvarRenderDoes) {
    const std::string in = frame("in.ppm", 48, 20), grade = write("look.grade", kGrade);
    tolvarRender("'" + in + "' '" + at("tolvar.ppm") + "' --grade '" + grade + "'");
    const auto run = e2e::runCommand(withFilter(ffmpeg(in, grade, at("ffmpeg.ppm"))));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pixelsOf(at("ffmpeg.ppm")), pixelsOf(at("tolvar.ppm")));
    EXPECT_NE(pixelsOf(at("ffmpeg.ppm")), pixelsOf(in));

    // ffmpeg sets parameters by position: Basic On, Temperature, Tint, Saturation, Exposure follow the grade.
    tolvarRender("'" + in + "' '" + at("tolvar2.ppm") + "' --grade '" + grade +
                 "' --set Temperature=10 --set Tint=0 --set 'Basic Saturation=120' --set Exposure=-0.5");
    const auto set = e2e::runCommand(withFilter(ffmpeg(in, grade + "|y|10|0|120|-0.5", at("ffmpeg2.ppm"))));
    ASSERT_EQ(set.status, 0) << set.output;
    EXPECT_EQ(pixelsOf(at("ffmpeg2.ppm")), pixelsOf(at("tolvar2.ppm")));
}

TEST_F(Frei0rTools, MeltGradesAsTolvarRenderDoesAtOddWidths) {
    const std::string grade = write("look.grade", kGrade);
    for (const auto& [width, height] : {std::pair{17, 9}, std::pair{32, 18}}) {
        const std::string in = frame("in.ppm", width, height), profile = meltProfile(*this, width, height);
        tolvarRender("'" + in + "' '" + at("tolvar.ppm") + "' --grade '" + grade + "'");
        const auto run = e2e::runCommand(withFilter(melt(profile, in, "0='" + grade + "'", at("melt.ppm"))));
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(pixelsOf(at("melt.ppm")), pixelsOf(at("tolvar.ppm"))) << width << "x" << height;
        EXPECT_NE(pixelsOf(at("melt.ppm")), pixelsOf(in));
    }

    // MLT also sets parameters by name; a set one wins over the grade file.
    const std::string in = frame("in.ppm", 17, 9), profile = meltProfile(*this, 17, 9);
    tolvarRender("'" + in + "' '" + at("tolvar.ppm") + "' --grade '" + grade +
                 "' --set Exposure=-1 --set 'Vignette On=off'");
    const auto run = e2e::runCommand(
        withFilter(melt(profile, in, "0='" + grade + "' Exposure=-1 'Vignette On=0'", at("melt.ppm"))));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pixelsOf(at("melt.ppm")), pixelsOf(at("tolvar.ppm")));
}

TEST_F(Frei0rTools, AGradeAtFaultLeavesTheToolsFramesUnchanged) {
    const std::string in = frame("in.ppm", 32, 8), grade = write("bad.grade", "Exposure=1\nContrast: 20\n");
    const auto run = e2e::runCommand(withFilter(ffmpeg(in, grade, at("ffmpeg.ppm"))));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pixelsOf(at("ffmpeg.ppm")), pixelsOf(in));
    EXPECT_NE(run.output.find("tolvar_color: " + grade + ":2: \"Contrast: 20\" is not NAME=VALUE"), std::string::npos)
        << run.output;
}
