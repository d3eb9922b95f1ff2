// The frei0r filter driven as a host drives it, against the effect module rendering the same frames.
#include "tests/frei0r/Filter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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

// Checks that the filter renders, byte for byte, what the effect module renders for the same frame
// and settings, and that it reports, keeps and refuses values as a host expects. The usual path is
// to write a grade file into the test's own folder, hand its path to a Filter, set host fractions
// over it, render, and compare with effectRender given the same settings in control units.
// Messages are checked by sending standard error to a file while a StderrCapture lives. The loaded
// module is shared by the whole process, and so is TOLVAR_LUT_DIR, which the LUT tests set and
// unset around their renders.
struct Frei0rFilter : ::testing::Test {
    void SetUp() override {
        // The folder carries the test's name, so tests do not meet each other's files. It is
        // emptied at the start and not at the end, which leaves the files of a failed run to look
        // at.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = e2e::testHome() / ("frei0r-" + test);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    std::string write(const std::string& name, const std::string& text) const {
        const fs::path path = folder / name;
        // The temporary stream closes at the end of this statement, so the text has left its
        // buffer before a filter reads the file. Opening truncates, so writing the same name again
        // replaces the whole content.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    fs::path folder;
};

// Standard error collected while it lives, for the filter's messages.
class StderrCapture {
public:
    explicit StderrCapture(const fs::path& file) : file_(file) {
        // Text buffered before the switch must go to the real standard error, not into the capture
        // file.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        // The redirection works on the descriptor, so it also catches what the loaded module
        // writes, whichever way it writes. O_TRUNC lets a loop use the same file again without
        // seeing the lines of the round before.
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    // Ends the capture before reading, so the file is complete; whatever is printed afterwards
    // goes to the real standard error.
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
        // A negative descriptor means the stream is already restored, so the destructor does
        // nothing after lines() has run.
        if (saved_ < 0) return;
        // Flushed while the descriptor still points to the file; after the dup2 below, buffered
        // messages would miss the capture.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

// Values are in the controls' own units. The tests that use this grade spell out the same nine
// settings for effectRender, so a change here must be made there too.
constexpr const char* kWarmGrade =
    "# warm, punchy, sharpened, with a vignette\n"
    "Exposure=0.6\nContrast=35\nTemperature=25\nVibrance=40\nSharpen=60\n"
    "Shadows Wheel X=0.2\nHighlights Wheel Level=-0.1\n"
    "Vignette Amount=-1.5\nVignette Feather=70\n";

}  // namespace

TEST_F(Frei0rFilter, DescribesItselfAsAFilterWithTheGradeFirstAndNumbersAsFractionsOfTheirRange) {
    f0r_plugin_info_t info{};
    FilterModule::get().pluginInfo(&info);
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    EXPECT_NE(std::string(info.explanation).find("0.5 is 0"), std::string::npos);

    f0r_param_info_t param{};
    FilterModule::get().paramInfo(&param, 0);
    // Filter::grade passes its path by the fixed index 0, so the grade has to stay the first
    // parameter.
    EXPECT_STREQ(param.name, "grade");
    EXPECT_EQ(param.type, F0R_PARAM_STRING);

    // The explanation says the range and default in the control's units; a fresh instance reports the
    // default as the fraction a host offers.
    const std::tuple<const char*, int, const char*, double> expected[] = {
        {"Exposure", F0R_PARAM_DOUBLE, "0..1 spans -5 to 5, default 0 (0.5)", 0.5},
        {"Basic Saturation", F0R_PARAM_DOUBLE, "0..1 spans 0 to 200, default 100 (0.5)", 0.5},
        {"Basic On", F0R_PARAM_BOOL, "on or off, default on", 1},
        {"Shadow Tint X", F0R_PARAM_DOUBLE, "-1 to 1", 0.5},
        {"Vignette Feather", F0R_PARAM_DOUBLE, "0 to 100, default 50 (0.5)", 0.5},
        {"Vignette Amount", F0R_PARAM_DOUBLE, "-5 to 5, default 0 (0.5)", 0.5},
        {"Key Mask", F0R_PARAM_DOUBLE, "1 to 3 (1 colour over grey, 2 colour over black, 3 white over black), "
                                       "default 1 (0)", 0},
        {"Key Reset", F0R_PARAM_BOOL, "on resets the key", 0},
        {"Input LUT", F0R_PARAM_DOUBLE, "0 to 1000000000 (the number of a .lut file; 0 for none), default 0 (0)", 0},
    };
    // This instance has neither a grade nor a host value, so get must report the defaults. A
    // default becomes (default - low) / (high - low): Basic Saturation gives 100 / 200 = 0.5, and
    // Key Mask gives (1 - 1) / (3 - 1) = 0.
    Filter filter(4, 4);
    for (const auto& [name, type, words, fraction] : expected) {
        FilterModule::get().paramInfo(&param, FilterModule::get().indexOf(name));
        EXPECT_EQ(param.type, type) << name;
        EXPECT_NE(std::string(param.explanation).find(words), std::string::npos) << name << ": " << param.explanation;
        EXPECT_EQ(filter.get(name), fraction) << name;
    }
    // A size with a zero side is refused with null, which Filter's constructor would turn into an
    // exception; hence the direct call.
    EXPECT_EQ(FilterModule::get().construct(0, 8), nullptr);
}

// A host's 0..1 runs linearly across the control's range; whole-number controls take the nearest whole
// number; what lies outside 0..1 is clamped.
TEST_F(Frei0rFilter, NumbersMapLinearlyOntoTheControlsRange) {
    // Each case holds a control, the host's fraction and the value it must become. Exposure spans
    // -5 to 5, so 0.25 gives -5 + 0.25 * 10 = -2.5, while -3 is clamped to 0 and gives -5. For
    // switches, 0.25 is off and exactly 0.5 is already on.
    const std::tuple<const char*, double, double> cases[] = {
        {"Exposure", 0, -5},       {"Exposure", 1, 5},          {"Exposure", 0.25, -2.5},
        {"Exposure", -3, -5},      {"Exposure", 7, 5},          {"Tint", 0.5625, 12.5},
        {"Basic Saturation", 0.625, 125}, {"Vignette Feather", 0.75, 75}, {"Key Blur", 0.1, 3},
        {"Basic On", 0.25, 0},     {"Creative On", 0.5, 1},
    };
    const Rgba in = testFrame(9, 5);
    for (const auto& [key, fraction, value] : cases) {
        // A new instance for each case, so that no earlier setting mixes into the frame.
        Filter filter(9, 5);
        filter.set(key, fraction);
        EXPECT_EQ(filter.render(in), effectRender(in, 9, 5, {{key, value}})) << key << " at " << fraction;
        // A switch reads back as 0 or 1 and not as the fraction it was given: Basic On set to 0.25
        // reports 0. A number reads back as its clamped fraction, so Exposure set to 7 reports 1.
        const bool isSwitch = std::string(key).ends_with(" On");
        EXPECT_DOUBLE_EQ(filter.get(key), isSwitch ? value : std::clamp(fraction, 0.0, 1.0)) << key;
    }
    // Input LUT spans 0 to 1000000000, so one whole number is a step of 1e-9. 3.2e-9 means 3.2 and
    // rounds to 3, 2.6e-9 also rounds to 3, and 0.4e-9 rounds to 0. The rounded number is what get
    // must report.
    const std::pair<double, double> lutNumbers[] = {{3.2e-9, 3e-9}, {2.6e-9, 3e-9}, {0.4e-9, 0}, {1, 1}};
    for (const auto& [fraction, reported] : lutNumbers) {
        Filter filter(9, 5);
        filter.set("Input LUT", fraction);
        EXPECT_DOUBLE_EQ(filter.get("Input LUT"), reported) << fraction;
    }
}

// A host that says units=control (or 1, as Kdenlive passes it) hands the controls' own units, clamped into
// their range. MLT sets the units after the numbers, at every frame: a default read first as a fraction still
// leaves the grade's value.
TEST_F(Frei0rFilter, NumbersInTheControlsOwnUnitsWhereTheHostSaysSo) {
    const std::string path = write("look.grade", "Exposure=1\nTint=10\n");
    const Rgba in = testFrame(9, 5);
    for (const char* units : {"0", "no"}) {
        Filter fractions(9, 5);
        fractions.set("Exposure", 0.6);
        fractions.setText(frei0rtest::kUnits, units);
        EXPECT_EQ(fractions.render(in), effectRender(in, 9, 5, {{"Exposure", 1}})) << units;
    }
    Filter kdenlive(9, 5);
    kdenlive.set("Exposure", 0.6);
    kdenlive.setText(frei0rtest::kUnits, "1");
    EXPECT_EQ(kdenlive.get("Exposure"), 0.6);  // in EV
    Filter filter(9, 5);
    filter.grade(path);
    for (const auto& [key, value] : {std::pair{"Exposure", 0.0}, {"Contrast", 20.0}, {"Key Blur", 45.0},
                                     {"Vignette On", 0.0}, {"Key Mask", 2.2}})
        filter.set(key, value);
    filter.setText(frei0rtest::kUnits, "control");
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 5,
                                              {{"Exposure", 1}, {"Tint", 10}, {"Contrast", 20}, {"Key Blur", 30},
                                               {"Vignette On", 0}, {"Key Mask", 2}, {"Key Mask Mode", 1}}));
    EXPECT_EQ(filter.get("Contrast"), 20);
    EXPECT_EQ(filter.get("Exposure"), 1);  // the grade file's, in the same units
    filter.set("Exposure", -2);
    filter.set("Exposure", 0);  // a keyframe through the default
    EXPECT_EQ(filter.render(in, 1), effectRender(in, 9, 5,
                                                 {{"Tint", 10}, {"Contrast", 20}, {"Key Blur", 30},
                                                  {"Vignette On", 0}, {"Key Mask", 2}, {"Key Mask Mode", 1}}));
}

// Every path of the renderer, at sizes no host would pick, with alpha in every value.
TEST_F(Frei0rFilter, RendersTheEffectsBytesForTheSameGrade) {
    // Each grade text stands beside the settings it must amount to. The empty text is a valid
    // grade for a new instance and means all defaults.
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
            // An instance is bound to its size, so each size needs its own.
            Filter filter(width, height);
            filter.grade(path);
            EXPECT_EQ(filter.render(in), effectRender(in, width, height, settings))
                << width << "x" << height << " with\n" << text;
        }
    }
}

// A host value wins over the grade file. Its default leaves the grade file's value while the host has set
// nothing else (hosts such as GStreamer push every default, and those must not undo the grade), and is the
// host's own value once it has: a keyframe passing through the default.
TEST_F(Frei0rFilter, HostValuesWinOverTheGradeFileAndDefaultsOnceMoved) {
    const std::string path = write("look.grade", "Exposure=1\nContrast=30\nVignette On=off\nVignette Amount=2\n");
    const Rgba in = testFrame(20, 12);
    Filter filter(20, 12);
    filter.grade(path);
    for (const auto& [key, fraction] : {std::pair{"Exposure", 0.45}, {"Vignette On", 0.75}, {"Contrast", 0.5},
                                        {"Tint", 0.5625}, {"Whites", 0.5}, {"Basic On", 1.0}})
        filter.set(key, fraction);
    EXPECT_EQ(filter.render(in), effectRender(in, 20, 12,
                                              {{"Exposure", -0.5}, {"Contrast", 30}, {"Vignette Amount", 2},
                                               {"Vignette On", 0}, {"Tint", 12.5}}));
    EXPECT_DOUBLE_EQ(filter.get("Exposure"), 0.45);
    EXPECT_DOUBLE_EQ(filter.get("Contrast"), 0.65);  // from the grade file
    EXPECT_EQ(filter.get("Vignette On"), 0);
    EXPECT_EQ(filter.get("Whites"), 0.5);  // the default

    // Setting the same values again, as MLT does at every frame, changes nothing; Exposure keyframed from
    // 0.45 through its default renders the default, not the grade file's +1.
    filter.set("Exposure", 0.45);
    filter.set("Exposure", std::nan(""));  // not a number: ignored
    EXPECT_DOUBLE_EQ(filter.get("Exposure"), 0.45);
    filter.set("Exposure", 0.5);
    EXPECT_DOUBLE_EQ(filter.get("Exposure"), 0.5);
    EXPECT_EQ(filter.render(in, 1), effectRender(in, 20, 12,
                                                 {{"Contrast", 30}, {"Vignette Amount", 2}, {"Vignette On", 0},
                                                  {"Tint", 12.5}}));
}

// What a host's generic panel saves for a text it takes for a number names no file: the host's values apply
// over the defaults. The project's grade parameter, as MLT resolves it, serves where the grade names none.
TEST_F(Frei0rFilter, AGradeParameterThatNamesNoFileLeavesTheHostsValues) {
    const Rgba in = testFrame(10, 6);
    const Rgba brighter = effectRender(in, 10, 6, {{"Exposure", 4}});
    for (const char* none : {"0", "", "  ", "0.5"}) {
        Filter filter(10, 6);
        filter.grade(none);
        filter.set("Exposure", 0.9);
        EXPECT_EQ(filter.render(in), brighter) << "\"" << none << "\"";
    }
    const std::string project = write("project.grade", "Contrast=30\n"), own = write("own.grade", "Tint=20\n");
    Filter filter(10, 6);
    filter.grade("0");
    filter.setText(frei0rtest::kProjectGrade, project);
    EXPECT_EQ(filter.render(in), effectRender(in, 10, 6, {{"Contrast", 30}}));
    filter.grade(own);
    EXPECT_EQ(filter.render(in, 1), effectRender(in, 10, 6, {{"Tint", 20}}));
}

TEST_F(Frei0rFilter, AChangedGradeFileIsPickedUpAtTheNextFrame) {
    const std::string path = write("look.grade", "Exposure=1.5\n");
    const Rgba in = testFrame(9, 7);
    Filter filter(9, 7);
    // The path is given once. The rewrites below are followed by nothing but a render, so
    // rendering itself has to notice the new content.
    filter.grade(path);
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 7, {{"Exposure", 1.5}}));
    write("look.grade", "Exposure=2.5\n");  // same size, and likely the same modification second
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 7, {{"Exposure", 2.5}}));
    write("look.grade", "Tint=40\n");
    // Exposure is gone from the file and must fall back to its default: a new grade replaces the
    // old one and does not add to it.
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 7, {{"Tint", 40}}));
    filter.grade("");  // no grade file at all: the defaults, a copy
    EXPECT_EQ(filter.render(in), in);
}

// A grade file rewritten while a host renders is caught empty or half written now and then: the frames
// keep the last grade read whole, with one message, and follow the file again once it reads.
TEST_F(Frei0rFilter, AGradeCaughtHalfWrittenKeepsTheLastGradeReadWhole) {
    const std::string path = write("look.grade", "Exposure=1.5\nContrast=20\n");
    const Rgba in = testFrame(9, 7);
    const Rgba graded = effectRender(in, 9, 7, {{"Exposure", 1.5}, {"Contrast", 20}});
    Filter filter(9, 7);
    filter.grade(path);
    EXPECT_EQ(filter.render(in), graded);

    // Starts after the good render, so the file collects only what the faulty states below cause.
    StderrCapture capture(folder / "stderr.txt");
    write("look.grade", "");  // truncated, not yet written
    EXPECT_EQ(filter.render(in), graded);
    // The first line is complete, yet its Exposure=-1 must not reach the frame: a grade is taken
    // whole or not at all.
    write("look.grade", "Exposure=-1\nContr");
    EXPECT_EQ(filter.render(in), graded);
    // The same broken file is met a second time and must add no second message.
    EXPECT_EQ(filter.render(in), graded);
    filter.set("Tint", 0.75);  // the host's values still apply over the kept grade
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 7, {{"Exposure", 1.5}, {"Contrast", 20}, {"Tint", 50}}));
    // A missing file is a new fault, so it brings its own message, but the frames still keep the
    // last good grade.
    fs::remove(path);
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 7, {{"Exposure", 1.5}, {"Contrast", 20}, {"Tint", 50}}));
    const auto lines = capture.lines();
    // Five renders give two messages: one for the broken line and one for the removed file. The
    // empty file gives none.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "tolvar_color: " + path + ":2: \"Contr\" is not NAME=VALUE; the frames keep the last grade "
                        "read whole");
    EXPECT_NE(lines[1].find("cannot read the grade file " + path), std::string::npos) << lines[1];

    // Once the file reads again, its content replaces the kept grade, so Contrast=20 is gone. Tint
    // stays at 50 because it came from the host.
    write("look.grade", "Exposure=-1\n");
    EXPECT_EQ(filter.render(in), effectRender(in, 9, 7, {{"Exposure", -1}, {"Tint", 50}}));
}

// A grade caught empty, or holding only its first comment, at an instance's first read is no grade: the
// filter waits a moment for the writer, and a file that stays so passes frames unchanged, saying why.
TEST_F(Frei0rFilter, AGradeIsReadOnlyWhenWhole) {
    const Rgba in = testFrame(9, 7);
    for (const char* partial : {"", "\xEF\xBB\xBF# a grade being written\n"}) {
        const std::string path = write("look.grade", partial);
        Filter filter(9, 7);
        filter.grade(path);
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            write("look.grade", std::string(partial) + "Exposure=1.5\n");
        });
        const Rgba first = filter.render(in);
        writer.join();
        EXPECT_EQ(first, effectRender(in, 9, 7, {{"Exposure", 1.5}})) << "\"" << partial << "\"";

        write("look.grade", partial);  // rewritten while the host renders: the last whole grade stays
        EXPECT_EQ(filter.render(in, 1), first);
    }

    const std::string path = write("look.grade", "# nothing yet\n");
    Filter filter(9, 7);
    filter.grade(path);
    filter.set("Exposure", 0.8);
    StderrCapture capture(folder / "stderr.txt");
    EXPECT_EQ(filter.render(in), in);
    EXPECT_EQ(filter.render(in, 1), in);
    const auto lines = capture.lines();
    EXPECT_EQ(lines, std::vector<std::string>{"tolvar_color: " + path +
                                              " sets no control; frames pass unchanged until it is mended"});
}

// Only MLT hands a frame over in slices (the tools' tests show it refused there). Another host may well hand
// frames at one time from buffers that lie one after another, a ring of them: each is a whole frame.
TEST_F(Frei0rFilter, FramesAtOneTimeFromBuffersInARowAreWholeFramesOutsideMlt) {
    const std::string path = write("look.grade", kWarmGrade);
    const int width = 12, height = 5;
    const size_t frameBytes = static_cast<size_t>(width) * height * 4;
    Rgba ring = testFrame(width, 2 * height), out(ring.size(), 0);
    const Rgba first(ring.begin(), ring.begin() + frameBytes), second(ring.begin() + frameBytes, ring.end());
    Filter filter(width, height);
    filter.grade(path);
    StderrCapture capture(folder / "stderr.txt");
    filter.renderAt(0, ring.data(), out.data());
    filter.renderAt(0, ring.data() + frameBytes, out.data() + frameBytes);
    EXPECT_EQ(Rgba(out.begin(), out.begin() + frameBytes), filter.render(first));
    EXPECT_EQ(Rgba(out.begin() + frameBytes, out.end()), filter.render(second));
    EXPECT_NE(Rgba(out.begin() + frameBytes, out.end()), second);
    EXPECT_EQ(capture.lines(), std::vector<std::string>{});
}

// Here no good grade came before the faulty one, so there is nothing to keep and the input must
// come out as it went in.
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
        filter.set("Exposure", 0.8);  // the host's values do not rescue a grade at fault
        // Begins after grade() and set(), so the one expected message has to come from rendering.
        // Three renders of the same fault must print it once.
        StderrCapture capture(folder / "stderr.txt");
        for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(filter.render(in), in) << text;
        const auto lines = capture.lines();
        ASSERT_EQ(lines.size(), 1u) << text;
        // With position 0, rfind can match only at the very start, so this tests the prefix.
        EXPECT_EQ(lines[0].rfind("tolvar_color: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(words), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    }

    // This file is never written. An unreadable grade must behave like a malformed one: frames
    // pass through, with a single message for both renders.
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

// As MLT makes an instance for each of its render threads: instances of one grade and size share their
// settings, and none takes another grade's or size's.
TEST_F(Frei0rFilter, InstancesOfAnySizeAndGradeRenderAtOnce) {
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
        {keyed, 45, 31, {{"Key S Low", 0.2}, {"Key Blur", 3}, {"HSL Saturation", 0}, {"Exposure", -1}}, {}},
    };
    std::vector<Job> allJobs(std::begin(jobs), std::end(jobs));
    allJobs.push_back(jobs[0]);  // a second thread's instance of the first grade and size
    for (Job& job : allJobs)
        job.expected = effectRender(testFrame(job.width, job.height), job.width, job.height, job.settings);
    std::vector<std::thread> threads;
    for (Job& job : allJobs)
        threads.emplace_back([&job] {
            Filter filter(job.width, job.height);
            filter.grade(job.grade);
            const Rgba in = testFrame(job.width, job.height);
            for (int frame = 0; frame < 12; ++frame) job.mismatches += filter.render(in, frame) != job.expected;
        });
    for (auto& thread : threads) thread.join();
    for (const Job& job : allJobs) EXPECT_EQ(job.mismatches, 0) << job.width << "x" << job.height << " " << job.grade;
}

// The "Key Mask" popup and "Key Reset", from a grade file or a host parameter, go through the effect's change
// handling: the popup drives the hidden "Key Mask Mode", the button resets the key; a later line wins.
TEST_F(Frei0rFilter, SupervisedControlsSetFromOutsideChangeWhatAUsersChangeWould) {
    const std::string keyed = "Key Show Mask=1\nKey H Low=0.1\nKey H High=0.4\nKey S Low=0\nKey S High=1\n"
                              "Key L Low=0\nKey L High=1\nKey S Low Soft=0.2\n";
    const std::vector<Setting> keyedValues = {{"Key Show Mask", 1}, {"Key H Low", 0.1}, {"Key H High", 0.4},
                                              {"Key S Low", 0},     {"Key S High", 1},  {"Key L Low", 0},
                                              {"Key L High", 1},    {"Key S Low Soft", 0.2}};
    // Puts the key's settings first and the extra ones after them, in the order effectRender
    // applies them. The argument is a copy, so keyedValues stays as it is for the next case.
    const auto with = [&](std::vector<Setting> more) {
        more.insert(more.begin(), keyedValues.begin(), keyedValues.end());
        return more;
    };
    // Key Mask Mode is the popup's choice less one: 3 gives 2, and 1 gives 0, the same as leaving
    // it out. From the host, 1.0 is 1 + 1.0 * 2 = choice 3 and 0.5 is choice 2. A reset drops the
    // key's ranges and softness but leaves Key Show Mask on, and Key Reset=off changes nothing.
    const std::tuple<std::string, std::vector<std::pair<const char*, double>>, std::vector<Setting>> cases[] = {
        {keyed + "Key Mask=3\n", {}, with({{"Key Mask Mode", 2}})},
        {keyed + "Key Mask=2\n", {}, with({{"Key Mask Mode", 1}})},
        {keyed + "Key Mask=3\nKey Mask Mode=0\n", {}, with({})},
        {keyed + "Key Mask Mode=1\nKey Mask=1\n", {}, with({})},
        {keyed, {{"Key Mask", 1.0}}, with({{"Key Mask Mode", 2}})},
        {keyed, {{"Key Mask", 0.5}}, with({{"Key Mask Mode", 1}})},
        {keyed + "Key Reset=on\n", {}, {{"Key Show Mask", 1}}},
        {keyed + "Key Reset=off\n", {}, with({})},
        {keyed, {{"Key Reset", 1.0}}, {{"Key Show Mask", 1}}},
    };
    const Rgba in = testFrame(12, 7);
    for (const auto& [text, hostValues, expected] : cases) {
        Filter filter(12, 7);
        filter.grade(write("look.grade", text));
        for (const auto& [key, fraction] : hostValues) filter.set(key, fraction);
        EXPECT_EQ(filter.render(in), effectRender(in, 12, 7, expected)) << text;
    }
    // These two make sure that the mode and the reset change this frame at all; otherwise the
    // equalities above would hold even if the controls did nothing.
    EXPECT_NE(effectRender(in, 12, 7, with({{"Key Mask Mode", 2}})), effectRender(in, 12, 7, with({})));
    EXPECT_NE(effectRender(in, 12, 7, {{"Key Show Mask", 1}}), effectRender(in, 12, 7, with({})));
}

// f0r_update2 renders its first frame; a host may also hand one frame as both input and output.
TEST_F(Frei0rFilter, Update2AndInPlaceRenderTheSameFrame) {
    const std::string path = write("look.grade", "Faded Film=40\nShadow Tint Y=0.3\n");
    const Rgba in = testFrame(13, 4), other = testFrame(13, 4, 5);
    Filter filter(13, 4);
    filter.grade(path);
    const Rgba expected = filter.render(in);
    Rgba out(in.size());
    // Filter has no call for f0r_update2, so this instance is made by hand and has to be
    // destructed by hand below.
    f0r_instance_t instance = FilterModule::get().construct(13, 4);
    const char* text = path.c_str();
    FilterModule::get().setParam(instance, &text, 0);
    // The second input differs from the first in each byte, so using it would show in the result.
    // The third is null, which the filter must accept.
    FilterModule::get().update2(instance, 0, reinterpret_cast<const uint32_t*>(in.data()),
                                reinterpret_cast<const uint32_t*>(other.data()), nullptr,
                                reinterpret_cast<uint32_t*>(out.data()));
    FilterModule::get().destruct(instance);
    EXPECT_EQ(out, expected);
    // Without a visible change, a plain copy of the input would pass the comparison above.
    EXPECT_NE(out, in);

    // A copy, because rendering in place overwrites its input. The filter must not read pixels
    // back that it has already replaced.
    Rgba shared = in;
    filter.renderInPlace(shared);
    EXPECT_EQ(shared, expected);
}

TEST_F(Frei0rFilter, LutsComeByNumberFromTheLutFolder) {
    const fs::path luts = folder / "luts";
    fs::create_directories(luts);
    // The effect's LUT numbers name files: Input LUT=1 is 1.lut in the folder TOLVAR_LUT_DIR
    // gives.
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
    // The pause has to outlast the time for which the cache trusts what it has read; with a
    // shorter one the next render could still use the first table.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    const Rgba regraded = filter.render(in);
    // The new table turns black into white and red into cyan, an inversion, so a render with the
    // old table cannot pass for the new one.
    EXPECT_NE(regraded, graded);
    EXPECT_EQ(regraded, effectRender(in, 10, 10, {{"Input LUT", 1}, {"Exposure", 0.3}}));

    // The host's number wins over the file's Input LUT=1: 0.1 * 1000000000 = 100000000. Exposure
    // still comes from the grade.
    filter.set("Input LUT", 0.1);  // LUT 100000000, a file that does not exist
    EXPECT_EQ(filter.render(in), effectRender(in, 10, 10, {{"Input LUT", 100000000}, {"Exposure", 0.3}}));
    ::unsetenv("TOLVAR_LUT_DIR");
}

// A host's file field names a Cube file anywhere, standing in for the LUT's number while it names one; a
// missing file is named once with its path and renders as no LUT.
TEST_F(Frei0rFilter, ALutChosenAsAFileStandsInForItsNumber) {
    const fs::path luts = folder / "luts";
    fs::create_directories(luts);
    const fs::path cube = fs::path(TOLVAR_TEST_DATA) / "lut/plain.cube";
    fs::copy_file(cube, luts / "3.lut");  // a number no other test's folder holds: the caches keep tables by number
    ::setenv("TOLVAR_LUT_DIR", luts.c_str(), 1);
    const std::string path = write("look.grade", "Exposure=0.3\nInput LUT=7\n");
    const Rgba in = testFrame(10, 10);
    Filter filter(10, 10);
    filter.grade(path);
    filter.setText("Input LUT File", cube.string());
    filter.setText("Look File", cube.string());
    const Rgba chosen = filter.render(in);
    EXPECT_EQ(chosen, effectRender(in, 10, 10, {{"Input LUT", 3}, {"Look", 3}, {"Exposure", 0.3}}));
    EXPECT_NE(chosen, effectRender(in, 10, 10, {{"Exposure", 0.3}}));

    const std::string missing = (folder / "gone.cube").string();
    StderrCapture capture(folder / "stderr.txt");
    filter.setText("Input LUT File", missing);
    filter.setText("Look File", "");  // no file: the number again, here none
    EXPECT_EQ(filter.render(in, 1), effectRender(in, 10, 10, {{"Exposure", 0.3}}));
    const auto lines = capture.lines();
    ::unsetenv("TOLVAR_LUT_DIR");
    EXPECT_EQ(lines, std::vector<std::string>{"tolvar_color: warning: Input LUT File names no LUT file (" + missing +
                                              "); it renders as no LUT"});
}

// A LUT the effect refuses, or a number that names no file, renders as no LUT and is named once, with the
// rule it breaks, for all instances together.
TEST_F(Frei0rFilter, AnUnusableLutIsNamedOnceWithItsRule) {
    const fs::path luts = folder / "luts";
    fs::create_directories(luts);
    // The second line has two numbers where a table line needs three, which is the rule the
    // message must quote. No 7.lut is written, so Look=7 gives the other kind of message.
    std::ofstream(luts / "2.lut") << "LUT_3D_SIZE 2\n0 0\n";
    ::setenv("TOLVAR_LUT_DIR", luts.c_str(), 1);
    const std::string path = write("look.grade", "Input LUT=2\nLook=7\nExposure=0.3\n");
    const Rgba in = testFrame(6, 4);
    StderrCapture capture(folder / "stderr.txt");
    // The first instance is destructed before the second is made, so the record of what has been
    // said must outlive an instance.
    for (int instance = 0; instance < 2; ++instance) {
        Filter filter(6, 4);
        filter.grade(path);
        EXPECT_EQ(filter.render(in), effectRender(in, 6, 4, {{"Exposure", 0.3}}));
        // 0.25 becomes -2.5 and wins over the file's 0.3. The LUT numbers stay the same, so
        // building the settings again must repeat neither message.
        filter.set("Exposure", 0.25);  // settings built again: nothing new to say
        EXPECT_EQ(filter.render(in), effectRender(in, 6, 4, {{"Exposure", -2.5}}));
    }
    // Read before the comparison, so that standard error is restored when a failure is printed.
    const auto lines = capture.lines();
    ::unsetenv("TOLVAR_LUT_DIR");
    const std::vector<std::string> expected = {
        "tolvar_color: warning: Input LUT=2: " + (luts / "2.lut").string() +
            " is not a Cube LUT the effect reads: line 2: a table line holds three numbers; it renders as no LUT",
        "tolvar_color: warning: Look=7 names no LUT file (" + (luts / "7.lut").string() + "); it renders as no LUT",
    };
    // Four renders by two instances leave exactly these two lines, with Input LUT named before
    // Look.
    EXPECT_EQ(lines, expected);
}
