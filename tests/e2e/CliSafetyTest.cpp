// tolvar render never destroys a picture, reads LUT files within the effect's limit, keeps straight alpha as
// the file holds it, and leaves nothing behind however it ends.
#include "tests/e2e/Cli.h"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CliSafety : ::testing::Test {
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = e2e::testHome() / ("safety-" + name);
        temporary = e2e::testHome() / ("tmp-" + name);
        fs::remove_all(folder);
        fs::remove_all(temporary);
        fs::create_directories(folder);
        fs::create_directories(temporary);
        ::setenv("TMPDIR", temporary.c_str(), 1);  // what the tool leaves in the temporary folder shows here
    }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        ::unsetenv("TOLVAR_LUT_DIR");
    }
    std::string at(const std::string& name) const { return (folder / name).string(); }
    std::vector<std::string> namesIn(const fs::path& where) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path folder, temporary;
};

std::string ppm(int width, int height) {
    std::ostringstream text;
    text << "P6\n" << width << " " << height << "\n255\n";
    for (int i = 0; i < width * height * 3; ++i) text.put(static_cast<char>((i * 37) % 256));
    return text.str();
}

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << image.message;
}

std::vector<uint8_t> readRgbaPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    return rgba;
}

}  // namespace

TEST_F(CliSafety, AnInputIsNeverOverwrittenUnderAnotherName) {
    const std::string picture = ppm(4, 3);
    e2e::writeFile(at("in.ppm"), picture);
    fs::create_symlink(at("in.ppm"), at("link.ppm"));
    for (int frame : {1, 2}) e2e::writeFile(at("shot." + std::to_string(frame) + ".ppm"), picture);
    fs::create_symlink(at("shot.2.ppm"), at("out.1.ppm"));  // frame 1's output is frame 2's input
    const std::string relative = "cd " + folder.string() + " && " + TOLVAR_CLI_PATH + " render ";
    const struct {
        std::string command;
    } cases[] = {
        {relative + "in.ppm ./in.ppm"},
        {relative + "in.ppm " + at("in.ppm")},
        {relative + "in.ppm link.ppm"},
        {relative + "link.ppm in.ppm"},
        {relative + "in.ppm ../" + folder.filename().string() + "/in.ppm"},
        {relative + "shot.%d.ppm out.%d.ppm --frames 1-2"},
    };
    for (const auto& c : cases) {
        const e2e::CliRun run = e2e::runTolvar("controls >/dev/null && " + c.command);
        EXPECT_EQ(run.status, 2) << c.command << "\n" << run.output;
        EXPECT_NE(run.output.find("OUT would overwrite IN"), std::string::npos) << c.command << "\n" << run.output;
        EXPECT_EQ(fileText(at("in.ppm")), picture);
        EXPECT_EQ(fileText(at("shot.2.ppm")), picture);
        EXPECT_TRUE(fs::is_symlink(at("link.ppm")));
    }
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"in.ppm", "link.ppm", "out.1.ppm", "shot.1.ppm", "shot.2.ppm"}));
}

TEST_F(CliSafety, AnOversizeLutIsRefusedByItsSizeBeforeItIsRead) {
    e2e::writeFile(at("in.ppm"), ppm(4, 3));
    {
        std::ofstream big(at("big.cube"), std::ios::binary);
        big << "LUT_1D_SIZE 2\n";
    }
    fs::resize_file(at("big.cube"), 3ull << 30);  // a sparse 3 GiB file: reading it would take seconds and gigabytes
    const auto start = std::chrono::steady_clock::now();
    const e2e::CliRun run = e2e::runTolvar("render " + at("in.ppm") + " " + at("out.ppm") + " --look " + at("big.cube"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // a guard, not a measurement
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("larger than 160 MiB"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(at("out.ppm")));
    EXPECT_TRUE(namesIn(temporary).empty());
}

TEST_F(CliSafety, StraightAlphaIsKeptAndGradedAsItsOpaqueColour) {
    // Part-transparent, opaque and fully transparent pixels of one colour, and a colour under alpha 0.
    const std::vector<uint8_t> rgba = {200, 120, 40, 128, 200, 120, 40, 255, 200, 120, 40, 0, 17, 230, 99, 0,
                                       1,   2,   3,  4,   250, 251, 252, 253, 90, 60, 30, 255, 10, 20, 30, 1};
    writeRgbaPng(at("in.png"), 4, 2, rgba);
    const e2e::CliRun copy = e2e::runTolvar("render " + at("in.png") + " " + at("copy.png"));
    ASSERT_EQ(copy.status, 0) << copy.output;
    EXPECT_EQ(readRgbaPng(at("copy.png")), rgba);  // the copy path is byte-exact, colour under alpha 0 included

    const e2e::CliRun graded = e2e::runTolvar("render " + at("in.png") + " " + at("graded.png") + " --set Exposure=1");
    ASSERT_EQ(graded.status, 0) << graded.output;
    const std::vector<uint8_t> out = readRgbaPng(at("graded.png"));
    ASSERT_EQ(out.size(), rgba.size());
    for (int pixel : {0, 2}) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out[pixel * 4 + c], out[4 + c]) << "pixel " << pixel << " channel " << c;
        EXPECT_EQ(out[pixel * 4 + 3], rgba[pixel * 4 + 3]);  // alpha passes untouched
    }
    EXPECT_NE(out[4], rgba[4]);  // the grade did something
}

TEST_F(CliSafety, NothingIsLeftBehindAfterARefusedLutOrAnErrorMidSequence) {
    e2e::writeFile(at("in.ppm"), ppm(4, 3));
    e2e::writeFile(at("bad.cube"), "LUT_3D_SIZE 2\n0 0 0\n");
    const e2e::CliRun refused = e2e::runTolvar("render " + at("in.ppm") + " " + at("out.ppm") + " --input-lut " + at("bad.cube"));
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("bad.cube is not a Cube LUT the effect reads: the table holds 1 lines where its sizes "
                                  "ask for 8"),
              std::string::npos)
        << refused.output;
    EXPECT_TRUE(namesIn(temporary).empty());

    // Frame 3 cannot be written (its name is a folder): frames 1 and 2 are not left behind either.
    for (int frame : {1, 2, 3}) e2e::writeFile(at("shot." + std::to_string(frame) + ".ppm"), ppm(4, 3));
    fs::create_directories(at("out.3.png"));
    const e2e::CliRun mid = e2e::runTolvar("render " + at("shot.%d.ppm") + " " + at("out.%d.png") + " --frames 1-3");
    EXPECT_EQ(mid.status, 2) << mid.output;
    EXPECT_NE(mid.output.find("out.3.png: it is a folder"), std::string::npos) << mid.output;
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"bad.cube", "in.ppm", "out.3.png", "shot.1.ppm", "shot.2.ppm",
                                                         "shot.3.ppm"}));
    EXPECT_TRUE(namesIn(temporary).empty());
}

TEST_F(CliSafety, AnInterruptedSequenceLeavesNothingBehind) {
    constexpr int kFrames = 400;
    const std::string frame = ppm(320, 240);
    for (int i = 1; i <= kFrames; ++i) e2e::writeFile(at("shot." + std::to_string(i) + ".ppm"), frame);
    e2e::writeFile(at("look.cube"), "LUT_1D_SIZE 2\n0.1 0.1 0.1\n0.9 0.9 0.9\n");
    e2e::testHome();
    const std::string pattern = at("shot.%d.ppm"), out = at("out.%d.png"), look = at("look.cube");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(TOLVAR_CLI_PATH, "tolvar", "render", pattern.c_str(), out.c_str(), "--frames", "1-400", "--look",
                look.c_str(), "-q", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Once the first output frame is under way, Ctrl-C.
    const auto hasOutput = [&] {
        for (const auto& name : namesIn(folder))
            if (name.rfind(".out.", 0) == 0) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!hasOutput() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(hasOutput());
    ::kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    for (const auto& name : namesIn(folder))
        EXPECT_TRUE(name.rfind("shot.", 0) == 0 || name == "look.cube") << name << " was left behind";
    EXPECT_TRUE(namesIn(temporary).empty());
}

TEST_F(CliSafety, CarelessInputGetsAnHonestAnswer) {
    e2e::writeFile(at("in.ppm"), ppm(4, 3));
    e2e::writeFile(at("wide.2.ppm"), ppm(5, 3));
    e2e::writeFile(at("wide.1.ppm"), ppm(4, 3));
    e2e::writeFile(at("header.cube"), "LUT_3D_SIZE 1\n0 0 0\n");
    fs::create_directories(at("folder"));
    fs::create_directories(at("luts"));  // the user's LUT folder, holding a file the effect refuses
    e2e::writeFile(at("luts/7.lut"), "LUT_3D_SIZE 1\n0 0 0\n");
    ::setenv("TOLVAR_LUT_DIR", at("luts").c_str(), 1);
    e2e::writeFile(at("binary.grade"), std::string("\x89PNG\r\n\x1a\n\0\x01", 10));
    ASSERT_EQ(e2e::runTolvar("render -q " + at("in.ppm") + " " + at("whole.jpg")).status, 0);
    const std::string jpeg = fileText(at("whole.jpg"));
    e2e::writeFile(at("cut.jpg"), jpeg.substr(0, jpeg.size() / 2));
    const std::string in = at("in.ppm"), out = at("out.ppm");
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {in + " " + out + " --set Exposure=50", 2, "\"Exposure=50\" (--set): the value must lie in "},
        {in + " " + out + " --set 'Basic Saturation=-100'", 2, "the value must lie in 0.."},
        {in + " " + out + " --set Contrast=500", 2, "the value must lie in "},
        {in + " " + out + " --set Exposure=1e-320", 0, "tolvar render: 1 frame"},
        {in + " " + out + " --grade " + at("folder"), 2, "folder is not a regular file"},
        {in + " " + out + " --grade " + at("binary.grade"), 2, "binary.grade:1: not text"},
        {in + " " + out + " --set Look=5", 0, "warning: Look=5 names no LUT file"},
        {in + " " + out + " --set Look=7", 0,
         "warning: Look=7: " + at("luts/7.lut") +
             " is not a Cube LUT the effect reads: line 1: LUT_3D_SIZE is not a whole table size"},
        {at("cut.jpg") + " " + out, 2, "cannot read " + at("cut.jpg")},
        {at("wide.%d.ppm") + " " + at("o.%d.ppm") + " --frames 1-2", 2, "unlike the frames before it (4x3)"},
        {in + " " + at("nowhere/out.png"), 2, "out.png: No such file or directory"},
        {at("folder") + " " + out, 2, "folder: it is a folder"},
        {in + " " + at("folder"), 2, "folder: it is a folder"},
        {in + " " + out + " --look " + at("header.cube"), 2,
         "header.cube is not a Cube LUT the effect reads: line 1: LUT_3D_SIZE is not a whole table size"},
        {in + " " + out + " --frames 1", 2, "--frames needs IN and OUT patterns"},
    };
    for (const auto& c : cases) {
        const e2e::CliRun run = e2e::runTolvar("render " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(out)) << c.arguments;
            // One line of its own: nothing a library printed leaks around it.
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << c.arguments << "\n" << run.output;
        }
        fs::remove(out);
    }
    EXPECT_TRUE(namesIn(temporary).empty());
}

TEST_F(CliSafety, OneFrameAndHashPatterns) {
    for (int frame : {4, 5}) e2e::writeFile(at("shot." + std::to_string(frame) + ".ppm"), ppm(4, 3));
    e2e::writeFile(at("shot.0005.ppm"), ppm(4, 3));
    const e2e::CliRun one = e2e::runTolvar("render " + at("shot.####.ppm") + " " + at("out.#.ppm") + " --frames 5");
    ASSERT_EQ(one.status, 0) << one.output;
    EXPECT_NE(one.output.find("1 frame,"), std::string::npos) << one.output;
    EXPECT_EQ(fileText(at("out.5.ppm")), ppm(4, 3));
    EXPECT_FALSE(fs::exists(at("out.4.ppm")));
    const e2e::CliRun two = e2e::runTolvar("render " + at("shot.%d.ppm") + " " + at("next.##.ppm") + " --frames 4-5");
    ASSERT_EQ(two.status, 0) << two.output;
    EXPECT_NE(two.output.find("2 frames,"), std::string::npos) << two.output;
    EXPECT_NE(two.output.find("fps"), std::string::npos) << two.output;
    EXPECT_TRUE(fs::exists(at("next.04.ppm")) && fs::exists(at("next.05.ppm")));
}
