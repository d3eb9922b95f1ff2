// tolvar render --companion: the companion's files, written by the companion commands, reach the frames the tool
// renders, as in a host; without the option the user's cache folder is left alone. Each test runs the tool with
// a HOME of its own, so the user's cache folder here is that folder's.
#include "tests/compare/PngDecoder.h"
#include "tests/e2e/Cli.h"
#include "tests/e2e/CompanionFiles.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test builds a throwaway home folder with a small gradient picture and a cache folder, runs
// the tool there through a shell, and judges the decoded pixels, the printed text and the files
// left behind. Companion commands run before the render, or beside it on another thread. Where two
// runs overlap, the test polls the cache folder for the file that shows the other side is ready,
// and each such loop has a deadline. Reference renders come from the same tool without
// --companion, so nothing in the cache folder is meant to shape them.
constexpr int kWidth = 40, kHeight = 20;

// A file that is missing or cannot be opened reads as an empty string, which the polling loops
// below take as "not there yet".
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The check does not stop the test, since a function that returns a value cannot use ASSERT. A
// failed decode is recorded here and the caller still gets whatever was decoded.
std::vector<uint8_t> pixelsOf(const fs::path& ppm) {
    const auto picture = testpng::decodePpm(ppm);
    EXPECT_TRUE(picture.ok) << ppm;
    return picture.rgb;
}

// A user's HOME, with a gradient picture in it, removed with everything in it at the end.
struct UserHome {
    fs::path home;

    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string. The cache
    // folder is made at once because tests put files into it before any run of the tool.
    UserHome() {
        std::string pattern = (fs::temp_directory_path() / "tolvar-companion-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) home = pattern;
        fs::create_directories(cache());
        picture("in.ppm", kWidth, kHeight);
    }
    // The error code overload keeps remove_all from throwing out of a destructor.
    ~UserHome() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    // A copy would delete the same folder when it goes, under the feet of the original.
    UserHome(const UserHome&) = delete;
    UserHome& operator=(const UserHome&) = delete;

    fs::path cache() const { return home / "Library/Caches/TolvarColor"; }

    // Red rises with x and green with y while blue stays 80, so a shifted or flipped picture
    // differs from this one. In the 40 x 20 picture, pixel (32, 10) is 32 * 255 / 40 = 204, 10 *
    // 255 / 20 = 127 and 80.
    void picture(const std::string& name, int width, int height) const {
        std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bytes += {static_cast<char>(x * 255 / width), static_cast<char>(y * 255 / height), '\x50'};
        e2e::writeFile(home / name, bytes);
    }

    // The tool with this HOME, in the HOME folder; with no display unless `display`.
    e2e::CliRun tolvar(const std::string& arguments, bool display = false) const {
        // runCommand sets the HOME the tests share, so env has to set this one again for the tool
        // alone. The arguments go in as they are, and the shell takes care of quotes such as those
        // in 'Basic On=on'.
        return e2e::runCommand("cd '" + home.string() + "' && env " + (display ? "" : "-u DISPLAY ") + "HOME='" +
                               home.string() + "' " + TOLVAR_CLI_PATH + " " + arguments);
    }

    // tolvar pick-color, once its request is in the folder.
    std::future<e2e::CliRun> pickColor() const {
        // The thread uses this object, and the future's destructor waits for it. The UserHome must
        // therefore be declared before the future that holds the result, so that it is destroyed
        // after it.
        auto pick = std::async(std::launch::async, [this] { return tolvar("pick-color --wait 30"); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // A render started before the request exists would find nothing to claim, so the caller
        // gets control back only once the file is there or five seconds have passed.
        while (!fs::exists(cache() / "pick-request.txt") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(fs::exists(cache() / "pick-request.txt"));
        return pick;
    }

    // The names in the cache folder with their contents.
    std::set<std::pair<std::string, std::string>> cacheFiles() const {
        // A set sorts by name, so two listings compare equal whatever order the folder is walked
        // in. A file added, removed or rewritten with other text makes them differ.
        std::set<std::pair<std::string, std::string>> files;
        for (const auto& entry : fs::directory_iterator(cache()))
            files.emplace(entry.path().filename().string(), readText(entry.path()));
        return files;
    }

    // A --companion render may put these three in the real cache folder to follow its own frames,
    // and has to take them out again when the user had none.
    void expectNoBookkeeping() const {
        for (const char* name : {"count-renders", "renders.txt", "render-paths.txt"})
            EXPECT_FALSE(fs::exists(cache() / name)) << name << " stayed in the cache folder";
    }
};

// The render every case compares with: the plain picture, and the picture the override gives when set directly.
std::vector<uint8_t> rendered(const UserHome& user, const std::string& settings) {
    // Snapshot=42 is the key the companion commands address, so both renders carry the same
    // controls. The result goes to expected.ppm, which leaves the out.ppm under test untouched.
    const auto run = user.tolvar("render in.ppm expected.ppm -q --set Snapshot=42 " + settings);
    EXPECT_EQ(run.status, 0) << run.output;
    return pixelsOf(user.home / "expected.ppm");
}

struct CompanionCase {
    const char* what;
    std::vector<std::string> companion;  // the companion's commands before the render
    const char* settings;                // the render's own controls
    // Called only in the pass with --companion. The pass without it has one expectation for all
    // cases: the picture the render's own settings give.
    std::function<void(const UserHome&, const std::vector<uint8_t>& output)> check;
};

}  // namespace

// Every case runs twice from the same starting files, with and without the option, so a difference
// in the result can only come from the option.
TEST(CliCompanionRender, TheCompanionsFilesReachTheRenderOnlyWithTheOption) {
    const CompanionCase cases[] = {
        {"live overrides", {"live --key 42 --set Exposure=1 --set 'Basic On=on'"}, "",
         [](const UserHome& user, const std::vector<uint8_t>& output) {
             // The expected render sets Exposure alone, so the case also requires that the live
             // 'Basic On=on' adds nothing of its own to the picture.
             EXPECT_EQ(output, rendered(user, "--set Exposure=1"));
         }},
        {"a snapshot set", {"live --key 42 --snapshot 12 --probe Exposure=1"}, "",
         [](const UserHome& user, const std::vector<uint8_t>& output) {
             // The empty part stands for snapshot-12 itself, so three pictures are checked at the
             // frame's size: snapshot-12, snapshot-12-key and snapshot-12-out.
             for (const char* part : {"", "-key", "-out"})
                 EXPECT_TRUE(testpng::pictureFilesAgree((user.cache() / "snapshot-12").string() + part, kWidth,
                                                        kHeight)) << part;
             EXPECT_EQ(output, pixelsOf(user.home / "in.ppm"));  // the probe shows in the snapshot only
         }},
        {"a reference capture", {"live --key 42 --reference 5"}, "--set Exposure=0.5",
         [](const UserHome& user, const std::vector<uint8_t>& output) {
             // The capture holds the frame after grading, with Exposure at 0.5, and not the input.
             // The next check shows that taking it leaves the rendered frame as it was.
             EXPECT_EQ(pixelsOf(user.cache() / "reference-5.ppm"), output);
             EXPECT_EQ(output, rendered(user, "--set Exposure=0.5"));
         }},
        {"a split comparison view", {"compare --keys 42 --reference 700 --mode 1"}, "",
         [](const UserHome& user, const std::vector<uint8_t>& output) {
             // The green reference left of the divider, the frame right of it.
             const std::vector<uint8_t> input = pixelsOf(user.home / "in.ppm");
             // Byte offsets of two pixels in row 10, at three bytes a pixel: column 5 starts at
             // (400 + 5) * 3 = 1215 and column 32 at (400 + 32) * 3 = 1296. Both columns lie well
             // away from the middle one, 20.
             const size_t left = (10 * kWidth + 5) * 3, right = (10 * kWidth + 32) * 3;
             // This has to stop the test, because the offsets below would run past the end of a
             // smaller output.
             ASSERT_EQ(output.size(), input.size());
             // The braced triple needs its outer parentheses, because the macro would take its
             // commas for argument separators.
             EXPECT_EQ((std::vector<uint8_t>(output.begin() + left, output.begin() + left + 3)),
                       (std::vector<uint8_t>{0, 255, 0}));
             EXPECT_EQ((std::vector<uint8_t>(output.begin() + right, output.begin() + right + 3)),
                       (std::vector<uint8_t>(input.begin() + right, input.begin() + right + 3)));
         }},
    };
    for (const CompanionCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool companion : {true, false}) {
            SCOPED_TRACE(companion ? "with --companion" : "without --companion");
            // A new home for each pass. In a shared one, the files of the pass with the option
            // would still be there for the pass without it.
            const UserHome user;
            std::string green;  // a 4 x 1 reference picture the comparison view stretches over the frame
            // The length 3 is needed: the pixel starts with a zero byte, and a string made from
            // the literal alone would end there and stay empty.
            for (int i = 0; i < 4; ++i) green += std::string("\0\xff\0", 3);
            // Written for every case, though only the split view names it, so the other cases also
            // show that an unasked-for reference picture changes nothing.
            e2e::writeFile(user.cache() / "reference-700.ppm", "P6\n4 1\n255\n" + green);
            for (const std::string& command : c.companion) {
                const auto run = user.tolvar(command);
                ASSERT_EQ(run.status, 0) << command << ": " << run.output;
            }
            // Taken after the companion's commands and before the render, so that only what the
            // render does can make the later comparison fail.
            const auto before = user.cacheFiles();
            const auto run = user.tolvar(std::string("render in.ppm out.ppm -q --set Snapshot=42 ") + c.settings +
                                         (companion ? " --companion" : ""));
            ASSERT_EQ(run.status, 0) << run.output;
            const std::vector<uint8_t> output = pixelsOf(user.home / "out.ppm");
            if (companion) {
                c.check(user, output);
                user.expectNoBookkeeping();
            } else {
                EXPECT_EQ(user.cacheFiles(), before) << "the user's cache folder was touched";
                EXPECT_EQ(output, rendered(user, c.settings));
            }
        }
    }
}

// The pick and the render are two processes that meet only through files: one writes a request and
// waits, the other claims it and answers. A cancel counts as an answer, so the pick ends with 0
// and not with the 2 of an untaken request.
TEST(CliCompanionRender, ThePicksRequestIsClaimedAndTheSamplerCancelsWithoutADisplay) {
    const UserHome user;
    auto pick = user.pickColor();
    const auto render = user.tolvar("render in.ppm out.ppm -q --companion");
    ASSERT_EQ(render.status, 0) << render.output;
    // get() waits without a limit, so the bounded wait comes first.
    ASSERT_EQ(pick.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const e2e::CliRun answer = pick.get();
    EXPECT_EQ(answer.status, 0) << answer.output;
    EXPECT_EQ(answer.output, "cancel\n");
    // The effect's own answers, as a companion reads them: started, then the cancel.
    int started = 0, results = 0;
    for (const auto& entry : fs::directory_iterator(user.cache())) {
        const std::string name = entry.path().filename().string();
        // The comparison adds 1 only when the text is exactly right, so a file with the proper
        // prefix but other contents leaves the count at 0 and fails the test.
        if (name.starts_with("pick-started-")) started += readText(entry.path()) == "started\n";
        if (name.starts_with("pick-result-")) results += readText(entry.path()) == "cancel\n";
    }
    EXPECT_EQ(started, 1);
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(fs::exists(user.cache() / "pick-request.txt"));
    user.expectNoBookkeeping();
}

TEST(CliCompanionRender, UnderADisplayTheRenderWaitsForTheClickThatPicks) {
    SKIP_WITHOUT_TOOL("Xvfb");
    SKIP_WITHOUT_TOOL("xdotool");
    SKIP_WITHOUT_TOOL("xsetroot");
    // Declared before the two futures, so the display is destroyed last, after both runs of the
    // tool have ended.
    const testsupport::Xvfb display;
    ASSERT_TRUE(display.ok());
    // The whole background gets one colour, so the picked value does not depend on the exact spot
    // clicked.
    ASSERT_TRUE(testsupport::run("xsetroot -solid '#ff8000'"));
    const UserHome user;
    auto pick = user.pickColor();
    auto render =
        std::async(std::launch::async, [&] { return user.tolvar("render in.ppm out.ppm -q --companion", true); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The click is sent again on each turn of about 50 ms for as long as the render runs, because
    // the started file may appear before a click can land on the sampler.
    while (render.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        for (const auto& entry : fs::directory_iterator(user.cache()))
            if (entry.path().filename().string().starts_with("pick-started-"))
                testsupport::run("xdotool mousemove 300 200 click 1");
    }
    // A wait of zero only asks for the state, which tells a finished render from a loop that ran
    // into its deadline.
    ASSERT_EQ(render.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the render never finished";
    const e2e::CliRun rendered = render.get();
    EXPECT_EQ(rendered.status, 0) << rendered.output;
    const e2e::CliRun answer = pick.get();
    EXPECT_EQ(answer.status, 0) << answer.output;
    // The background ff8000 read back as fractions: 255 / 255 = 1, 128 / 255 = 0.50196 and 0.
    EXPECT_EQ(answer.output, "color 1.00000 0.50196 0.00000 device 1.00000 0.50196 0.00000\n");
    user.expectNoBookkeeping();
}

// After its one second the pick removes the request itself. Left behind, it would be claimed by a
// later render with nobody waiting for the answer.
TEST(CliCompanionRender, WithoutARenderThePickSaysWhoShouldTakeIt) {
    const UserHome user;
    const auto pick = user.tolvar("pick-color --wait 1");
    EXPECT_EQ(pick.status, 2);
    EXPECT_NE(pick.output.find("no render with --companion (or host) took the request"), std::string::npos)
        << pick.output;
    EXPECT_FALSE(fs::exists(user.cache() / "pick-request.txt"));
}

TEST(CliCompanionRender, AnInterruptedPickTakesItsRequestBack) {
    const UserHome user;
    // Stopped while it waits for a taker.
    const auto pick = e2e::runCommand(
        "(cd '" + user.home.string() + "' && export HOME='" + user.home.string() + "' && unset DISPLAY && { " +
        TOLVAR_CLI_PATH + " pick-color & } && run=$! && for i in $(seq 3000); do "
        "[ -e Library/Caches/TolvarColor/pick-request.txt ] && break; sleep 0.01; done; kill -TERM $run; wait $run)");
    // The shell's wait reports a process ended by a signal as 128 plus its number, here 128 + 15 =
    // 143. The tool has to keep that status although it prints a message and removes its request
    // first.
    EXPECT_EQ(pick.status, 128 + SIGTERM) << pick.output;
    EXPECT_NE(pick.output.find("tolvar pick-color: interrupted"), std::string::npos) << pick.output;
    EXPECT_FALSE(fs::exists(user.cache() / "pick-request.txt"));
    // The next render asks nobody for a pick.
    ASSERT_EQ(user.tolvar("render in.ppm out.ppm -q --companion").status, 0);
    // rfind with position 0 looks only at the start of the name, so this demands that no file
    // starts with "pick-": no request, no started file and no result.
    for (const auto& [name, text] : user.cacheFiles()) EXPECT_EQ(name.rfind("pick-", 0), std::string::npos) << name;
}

// SIGKILL cannot be caught, so the killed run has no chance to tidy up. The shell loop waits for a
// second line in renders.txt, the old line plus one counted frame, before it kills.
TEST(CliCompanionRender, AKilledRunsRenderCounterIsTakenOutByTheNextRun) {
    const UserHome user;
    e2e::writeFile(user.cache() / "renders.txt", "1 old 0 1\n");
    for (int frame = 1; frame <= 100; ++frame) user.picture("in." + std::to_string(frame) + ".ppm", 96, 64);
    // Killed once it has counted a frame of its own.
    const auto killed = e2e::runCommand(
        "cd '" + user.home.string() + "' && export HOME='" + user.home.string() + "' && unset DISPLAY && { " +
        TOLVAR_CLI_PATH + " render in.%d.ppm out.%d.ppm --frames 1-100 -q --companion & } && run=$! && "
        "for i in $(seq 6000); do [ \"$(wc -l < Library/Caches/TolvarColor/renders.txt)\" -ge 2 ] && break; "
        "sleep 0.01; done; "
        "kill -KILL $run; wait $run; echo \"maker $run\"");
    const size_t named = killed.output.find("maker ");
    ASSERT_NE(named, std::string::npos) << killed.output;
    // Cuts out the process number between "maker " (six characters) and the line's end. For "maker
    // 812" at position 0 the newline is at 9, and 9 - 0 - 6 = 3 characters remain.
    const std::string maker = killed.output.substr(named + 6, killed.output.find('\n', named) - named - 6);
    // The newline is part of the prefix, so a marker for process 8123 is not taken for that of
    // 812.
    ASSERT_EQ(readText(user.cache() / "count-renders").rfind("tolvar render " + maker + "\n", 0), 0u) << killed.output;

    ASSERT_EQ(user.tolvar("render in.ppm out.ppm -q --companion").status, 0);
    // Back to the single old line: the killed run's counted frames are gone, and so are the marker
    // and the path log that were not there before it.
    EXPECT_EQ(readText(user.cache() / "renders.txt"), "1 old 0 1\n");
    EXPECT_FALSE(fs::exists(user.cache() / "count-renders"));
    EXPECT_FALSE(fs::exists(user.cache() / "render-paths.txt"));

    // A running run's marker is not a leftover: the run counts as a host's, and the marker stays as it is.
    const std::string running =
        "tolvar render " + std::to_string(::getpid()) + "\nrenders.txt none\nrender-paths.txt none\n";
    // The test's own process number is used because that process is certain to be running while
    // the tool looks.
    e2e::writeFile(user.cache() / "count-renders", running);
    ASSERT_EQ(user.tolvar("render in.ppm out.ppm -q --companion").status, 0);
    EXPECT_EQ(readText(user.cache() / "count-renders"), running);
    const std::string renders = readText(user.cache() / "renders.txt");
    // Two lines are the old one plus the frame just rendered, which stays because this run counts
    // like a host's.
    EXPECT_EQ(std::count(renders.begin(), renders.end(), '\n'), 2) << renders;
}

TEST(CliCompanionRender, TheUsersOwnRenderLogIsLeftAsItWas) {
    {
        // Not counting: an old log stays exactly as it was.
        const UserHome user;
        e2e::writeFile(user.cache() / "renders.txt", "1 old 0 1\n");
        ASSERT_EQ(user.tolvar("render in.ppm out.ppm -q --companion").status, 0);
        EXPECT_EQ(readText(user.cache() / "renders.txt"), "1 old 0 1\n");
        EXPECT_FALSE(fs::exists(user.cache() / "count-renders"));
        EXPECT_FALSE(fs::exists(user.cache() / "render-paths.txt"));
    }
    {
        // Counting: this run's frames count as a host's, and the marker stays the user's.
        const UserHome user;
        // This marker does not start with "tolvar render", so it is the user's own switch. The run
        // must log into the user's files and leave the switch in place.
        e2e::writeFile(user.cache() / "count-renders", "mine\n");
        e2e::writeFile(user.cache() / "render-paths.txt", "1 old 0 copy\n");
        // No -q here, since the summary is what shows which path was read back. The old log line
        // says "copy", while a render with Exposure=1 takes the full pipeline.
        const auto run = user.tolvar("render in.ppm out.ppm --companion --set Exposure=1");
        ASSERT_EQ(run.status, 0) << run.output;
        // The path read back is this run's line, not the old one.
        EXPECT_NE(run.output.find("full pipeline"), std::string::npos) << run.output;
        EXPECT_EQ(readText(user.cache() / "count-renders"), "mine\n");
        const std::string renders = readText(user.cache() / "renders.txt");
        EXPECT_EQ(std::count(renders.begin(), renders.end(), '\n'), 1) << renders;
    }
}

TEST(CliCompanionRender, ASequenceFollowsALiveValueWrittenDuringTheRun) {
    const UserHome user;
    constexpr int kFrames = 150;
    for (int frame = 1; frame <= kFrames; ++frame) user.picture("in." + std::to_string(frame) + ".ppm", 96, 64);
    auto render = std::async(std::launch::async, [&] {
        return user.tolvar("render in.%d.ppm out.%d.ppm -q --frames 1-" + std::to_string(kFrames) +
                           " --set Snapshot=42 --companion");
    });
    // Once the first frame has rendered, the companion sets Exposure (written here at once: a tool run takes
    // longer than the whole sequence).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The empty body is intended: the 1 ms wait on the render paces the loop and also ends it if
    // the render stops early. A path log with text in it means a frame has been rendered.
    while (readText(user.cache() / "render-paths.txt").empty() && std::chrono::steady_clock::now() < deadline &&
           render.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
    // The header carries the key 42, the same as the render's Snapshot, and the current time in
    // milliseconds.
    e2e::replaceFile(user.cache() / "live.txt", "TC1 42 " + std::to_string(static_cast<long long>(e2e::nowMs())) +
                                                    "\nExposure=1\n");
    const e2e::CliRun run = render.get();
    ASSERT_EQ(run.status, 0) << run.output;

    // Replaces the 40 x 20 picture from the constructor. All 150 inputs are this same 96 x 64
    // picture, so two reference renders, plain and graded, are enough to judge every frame.
    user.picture("in.ppm", 96, 64);
    const std::vector<uint8_t> plain = rendered(user, ""), graded = rendered(user, "--set Exposure=1");
    EXPECT_EQ(pixelsOf(user.home / "out.1.ppm"), plain);
    int followed = 0;
    for (int frame = 2; frame <= kFrames; ++frame)
        followed += pixelsOf(user.home / ("out." + std::to_string(frame) + ".ppm")) == graded;
    // How many frames take the value depends on timing, so one is enough. Frame 1 was rendered
    // before the value was written and has to be plain.
    EXPECT_GT(followed, 0) << "no frame after the live value was written took it";
    user.expectNoBookkeeping();
}
