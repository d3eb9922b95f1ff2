// The frei0r filter driven as a host drives it, against the effect module rendering the same frames.
#include "tests/frei0r/Filter.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using frei0rtest::Filter;
using frei0rtest::FilterModule;
using frei0rtest::Rgba;
using frei0rtest::Setting;
using frei0rtest::effectRender;
using frei0rtest::testFrame;

namespace {

struct Frei0rFilter : ::testing::Test {
    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = e2e::testHome() / ("frei0r-" + test);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    fs::path folder;
};

// Standard error collected while it lives, for the filter's messages.
class StderrCapture {
public:
    explicit StderrCapture(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    std::vector<std::string> lines() {
        restore();
        std::ifstream in(file_);
        std::vector<std::string> all;
        for (std::string line; std::getline(in, line);) all.push_back(line);
        return all;
    }
    ~StderrCapture() { restore(); }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

constexpr const char* kWarmGrade =
    "# warm, punchy, sharpened, with a vignette\n"
    "Exposure=0.6\nContrast=35\nTemperature=25\nVibrance=40\nSharpen=60\n"
    "Shadows Wheel X=0.2\nHighlights Wheel Level=-0.1\n"
    "Vignette Amount=-1.5\nVignette Feather=70\n";

}  // namespace

TEST_F(Frei0rFilter, DescribesItselfAsAFilterWithTheGradeFirstAndControlsInTheirOwnUnits) {
    f0r_plugin_info_t info{};
    FilterModule::get().pluginInfo(&info);
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    EXPECT_NE(std::string(info.explanation).find("own units"), std::string::npos);

    f0r_param_info_t param{};
    FilterModule::get().paramInfo(&param, 0);
    EXPECT_STREQ(param.name, "grade");
    EXPECT_EQ(param.type, F0R_PARAM_STRING);

    const std::tuple<const char*, int, const char*> expected[] = {
        {"Exposure", F0R_PARAM_DOUBLE, "-5 to 5, default 0"},
        {"Basic Saturation", F0R_PARAM_DOUBLE, "0 to 200, default 100"},
        {"Basic On", F0R_PARAM_BOOL, "default on"},
        {"Shadow Tint X", F0R_PARAM_DOUBLE, "-1 to 1"},
        {"Midtones Wheel Level", F0R_PARAM_DOUBLE, "-1 to 1"},
        {"Vignette Feather", F0R_PARAM_DOUBLE, "0 to 100, default 50"},
        {"Key Mask Mode", F0R_PARAM_DOUBLE, "0 to 2"},
        {"Input LUT", F0R_PARAM_DOUBLE, ".lut file"},
    };
    for (const auto& [name, type, words] : expected) {
        FilterModule::get().paramInfo(&param, FilterModule::get().indexOf(name));
        EXPECT_EQ(param.type, type) << name;
        EXPECT_NE(std::string(param.explanation).find(words), std::string::npos) << name << ": " << param.explanation;
    }
    EXPECT_EQ(FilterModule::get().construct(0, 8), nullptr);
}

// Every path of the renderer, at sizes no host would pick, with alpha in every value.
TEST_F(Frei0rFilter, RendersTheEffectsBytesForTheSameGrade) {
    const std::pair<const char*, std::vector<Setting>> grades[] = {
        {"", {}},
        {"Effect On=off\nExposure=2\n", {{"Effect On", 0}, {"Exposure", 2}}},
        {"Master Points=3\nMaster In 2=0.4\nMaster Out 2=0.6\n",
         {{"Master Points", 3}, {"Master In 2", 0.4}, {"Master Out 2", 0.6}}},
        {kWarmGrade,
         {{"Exposure", 0.6}, {"Contrast", 35}, {"Temperature", 25}, {"Vibrance", 40}, {"Sharpen", 60},
          {"Shadows Wheel X", 0.2}, {"Highlights Wheel Level", -0.1}, {"Vignette Amount", -1.5},
          {"Vignette Feather", 70}}},
        {"Key H Low=0.1\nKey H High=0.4\nKey Blur=4\nKey Denoise=30\nHSL Saturation=160\nKey Mask Mode=1\n"
         "HSL Tint=-40\nBasic On=0\n",
         {{"Key H Low", 0.1}, {"Key H High", 0.4}, {"Key Blur", 4}, {"Key Denoise", 30}, {"HSL Saturation", 160},
          {"Key Mask Mode", 1}, {"HSL Tint", -40}, {"Basic On", 0}}},
    };
    const std::pair<int, int> sizes[] = {{1, 1}, {7, 5}, {33, 17}, {64, 3}};
    for (const auto& [text, settings] : grades) {
        const std::string path = write("look.grade", text);
        for (const auto& [width, height] : sizes) {
            const Rgba in = testFrame(width, height);
            Filter filter(width, height);
            filter.grade(path);
            EXPECT_EQ(filter.render(in), effectRender(in, width, height, settings))
                << width << "x" << height << " with\n" << text;
        }
    }
}

TEST_F(Frei0rFilter, ParametersSetByTheHostWinOverTheGradeFile) {
    const std::string path = write("look.grade", "Exposure=1\nContrast=30\nVignette On=off\nVignette Amount=2\n");
    const Rgba in = testFrame(20, 12);
    Filter filter(20, 12);
    filter.grade(path);
    filter.set("Exposure", -0.5);
    filter.set("Vignette On", 0.75);  // a switch is on from one half
    filter.set("Tint", 12);
    EXPECT_EQ(filter.render(in), effectRender(in, 20, 12,
                                              {{"Exposure", -0.5}, {"Contrast", 30}, {"Vignette Amount", 2},
                                               {"Vignette On", 1}, {"Tint", 12}}));
    EXPECT_EQ(filter.get("Exposure"), -0.5);
    EXPECT_EQ(filter.get("Contrast"), 30);  // from the grade file
    EXPECT_EQ(filter.get("Vignette On"), 1);
    EXPECT_EQ(filter.get("Whites"), 0);  // the default

    // Setting the same values again, as MLT does at every frame, changes nothing.
    filter.set("Exposure", -0.5);
    filter.set("Exposure", std::nan(""));  // not a number: ignored
    EXPECT_EQ(filter.get("Exposure"), -0.5);
}

TEST_F(Frei0rFilter, AChangedGradeFileIsPickedUpAtTheNextFrame) {
    const std::string path = write("look.grade", "Exposure=1.5\n");
    const Rgba in = testFrame(9, 7);
    Filter filter(9, 7);
    filter.grade(path);
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 7, {{"Exposure", 1.5}}));
    write("look.grade", "Exposure=2.5\n");  // same size, and likely the same modification second
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 7, {{"Exposure", 2.5}}));
    fs::remove(path);  // gone: the frames pass unchanged
    StderrCapture capture(folder / "stderr.txt");
    EXPECT_EQ(filter.render(in), in);
    capture.lines();
    write("look.grade", "Tint=40\n");
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 7, {{"Tint", 40}}));
    filter.grade("");  // no grade file at all: the defaults, a copy
    EXPECT_EQ(filter.render(in), in);
}

TEST_F(Frei0rFilter, AGradeAtFaultPassesFramesUnchangedAndSaysWhyOnce) {
    const std::pair<const char*, const char*> cases[] = {
        {"Exposure=1\nContrast 20\n", "look.grade:2: \"Contrast 20\" is not NAME=VALUE"},
        {"Exposur=1\n", "no control is named \"Exposur\" (" },
        {"Exposure=1\n# fine\nBasic On=maybe\n", "\"Basic On=maybe\" (" },
        {"Exposure=bright\n", "the value is not a number"},
        {"Key Mask=4\n", "the choice must be a whole number from 1 to 3"},
    };
    const Rgba in = testFrame(11, 6);
    for (const auto& [text, words] : cases) {
        const std::string path = write("look.grade", text);
        Filter filter(11, 6);
        filter.grade(path);
        filter.set("Exposure", 3);  // the host's values do not rescue a grade at fault
        StderrCapture capture(folder / "stderr.txt");
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(filter.render(in), in) << text;
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u) << text;
        EXPECT_EQ(lines[0].rfind("tolvar_color: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(words), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    }

    const std::string missing = (folder / "nowhere.grade").string();
    Filter filter(11, 6);
    filter.grade(missing);
    StderrCapture capture(folder / "stderr.txt");
    EXPECT_EQ(filter.render(in), in);
    EXPECT_EQ(filter.render(in), in);
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("cannot read the grade file " + missing), std::string::npos) << lines[0];
}

TEST_F(Frei0rFilter, TwoInstancesAtDifferentSizesRenderAtOnce) {
    const std::string warm = write("warm.grade", kWarmGrade);
    const std::string keyed = write("keyed.grade", "Key S Low=0.2\nKey Blur=3\nHSL Saturation=0\nExposure=-1\n");
    struct Job {
        std::string grade;
        int width, height;
        std::vector<Setting> settings;
        Rgba expected;
        int mismatches = 0;
    };
    Job jobs[] = {
        {warm, 45, 31, {{"Exposure", 0.6}, {"Contrast", 35}, {"Temperature", 25}, {"Vibrance", 40}, {"Sharpen", 60},
                        {"Shadows Wheel X", 0.2}, {"Highlights Wheel Level", -0.1}, {"Vignette Amount", -1.5},
                        {"Vignette Feather", 70}}, {}},
        {keyed, 19, 53, {{"Key S Low", 0.2}, {"Key Blur", 3}, {"HSL Saturation", 0}, {"Exposure", -1}}, {}},
    };
    for (Job& job : jobs)
        job.expected = effectRender(testFrame(job.width, job.height), job.width, job.height, job.settings);
    std::vector<std::thread> threads;
    for (Job& job : jobs)
        threads.emplace_back([&job] {
            Filter filter(job.width, job.height);
            filter.grade(job.grade);
            const Rgba in = testFrame(job.width, job.height);
            for (int frame = 0; frame < 12; ++frame) job.mismatches += filter.render(in, frame) != job.expected;
        });
    for (auto& thread : threads) thread.join();
    for (const Job& job : jobs) EXPECT_EQ(job.mismatches, 0) << job.width << "x" << job.height;
}

// f0r_update2 renders its first frame; a host may also hand one frame as both input and output.
TEST_F(Frei0rFilter, Update2AndInPlaceRenderTheSameFrame) {
    const std::string path = write("look.grade", "Faded Film=40\nShadow Tint Y=0.3\n");
    const Rgba in = testFrame(13, 4), other = testFrame(13, 4, 5);
    Filter filter(13, 4);
    filter.grade(path);
    const Rgba expected = filter.render(in);
    Rgba out(in.size());
    f0r_instance_t instance = FilterModule::get().construct(13, 4);
    const char* text = path.c_str();
    FilterModule::get().setParam(instance, &text, 0);
    FilterModule::get().update2(instance, 0, reinterpret_cast<const uint32_t*>(in.data()),
                                reinterpret_cast<const uint32_t*>(other.data()), nullptr,
                                reinterpret_cast<uint32_t*>(out.data()));
    FilterModule::get().destruct(instance);
    EXPECT_EQ(out, expected);
    EXPECT_NE(out, in);

    Rgba shared = in;
    filter.renderInPlace(shared);
    EXPECT_EQ(shared, expected);
}

TEST_F(Frei0rFilter, LutsComeByNumberFromTheLutFolder) {
    const fs::path luts = folder / "luts";
    fs::create_directories(luts);
    fs::copy_file(fs::path(TOLVAR_TEST_DATA) / "lut/plain.cube", luts / "1.lut");
    ::setenv("TOLVAR_LUT_DIR", luts.c_str(), 1);
    const std::string path = write("look.grade", "Input LUT=1\nExposure=0.3\n");
    const Rgba in = testFrame(10, 10);
    Filter filter(10, 10);
    filter.grade(path);
    const Rgba graded = filter.render(in);
    EXPECT_EQ(graded, effectRender(in, 10, 10, {{"Input LUT", 1}, {"Exposure", 0.3}}));

    // A replaced LUT file is picked up once the cache looks at the disk again, with nothing else changed.
    std::ofstream(luts / "1.lut") << "LUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const Rgba regraded = filter.render(in);
    EXPECT_NE(regraded, graded);
    EXPECT_EQ(regraded, effectRender(in, 10, 10, {{"Input LUT", 1}, {"Exposure", 0.3}}));

    filter.set("Input LUT", 0);
    EXPECT_EQ(filter.render(in), effectRender(in, 10, 10, {{"Exposure", 0.3}}));
    ::unsetenv("TOLVAR_LUT_DIR");
}
