/*
 * Runs the face finder on request files in a temporary cache folder and reads back the result
 * files it writes. One faceTick call takes a pending request, passes its path to a detector and
 * writes the boxes found, counted from the top left. Most of the tests use a scripted detector to
 * fix the boxes and see the path; two use the real detector on pictures. The last two tests start
 * the background finder itself, each in a fresh process because it marks its environment.
 */
#include "services/FaceFinder.h"

#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace tolvar;
using platform::FaceBox;
using testsupport::readText;
using testsupport::TempHome;
using testsupport::writeText;
namespace fs = std::filesystem;

namespace {

constexpr const char* kAstronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// A detector that reports fixed boxes and remembers the path it was asked about.
struct ScriptedDetector {
    std::vector<FaceBox> boxes;
    bool fails = false;
    std::vector<std::string> paths;
    // The returned detector points back to this object, so boxes and fails can be changed between
    // calls, and the object has to outlive it.
    platform::FaceDetector detector() {
        return [this](const std::string& path) -> std::optional<std::vector<FaceBox>> {
            // The path is recorded before the failure check, so an empty list proves that the
            // detector was not called at all.
            paths.push_back(path);
            if (fails) return std::nullopt;
            return boxes;
        };
    }
};

struct FaceResult {
    // Stays -1 when the text is no result, which keeps that case apart from a valid count of 0.
    int count = -1;
    std::vector<std::vector<double>> boxes;
};

FaceResult parseResult(const std::string& text) {
    std::istringstream in(text);
    FaceResult result;
    std::string word;
    if (!(in >> word >> result.count) || word != "faces") return {};
    for (int i = 0; i < result.count; ++i) {
        // The four numbers start at 0, so a box that is cut short reads as zeros in the missing
        // places.
        std::vector<double> box(4);
        for (double& v : box) in >> v;
        result.boxes.push_back(box);
    }
    return result;
}

// The astronaut at half size tiled 2 x 1 and 5 x 4 times, written by scikit-image into folder.
std::pair<fs::path, fs::path> tiledAstronauts(const fs::path& folder) {
    const fs::path two = folder / "astronaut-2x1.png", twenty = folder / "astronaut-5x4.png";
    // Taking every second pixel halves the picture. The tile counts are rows, columns and
    // channels, so (4, 5, 1) gives 5 across and 4 down, 20 faces. Python strings use single quotes
    // because the shell command is wrapped in double ones.
    const std::string script =
        "import numpy, skimage.data, skimage.io; a = skimage.data.astronaut()[::2, ::2]; "
        "skimage.io.imsave('" + two.string() + "', numpy.tile(a, (1, 2, 1)), check_contrast=False); "
        "skimage.io.imsave('" + twenty.string() + "', numpy.tile(a, (4, 5, 1)), check_contrast=False)";
    // An ASSERT cannot be used in a function that returns a value, so a failed script is recorded
    // and the paths are returned regardless.
    EXPECT_TRUE(testsupport::run("/usr/bin/python3 -c \"" + script + "\"")) << script;
    return {two, twenty};
}

struct FaceFixture : ::testing::Test {
    TempHome home;
    ScriptedDetector scripted;
    std::string folder() const { return home.cache().string(); }
    fs::path file(const std::string& name) const { return home.cache() / name; }
    void ask(const std::string& text) { writeText(file("face-request.txt"), text); }
};

}  // namespace

TEST_F(FaceFixture, BoxesAreWrittenFromTheTopLeftInTheDetectorsOrder) {
    // The detector counts y from the bottom, so the top edge is 1 - y - height: 1 - 0.5 - 0.25 =
    // 0.25 for the first box and 1 - 0 - 1 = 0 for the second.
    scripted.boxes = {{0.25, 0.5, 0.125, 0.25}, {0, 0, 1, 1}};
    ask("TCF1 7 /pictures/two faces.png\n");
    faceTick(folder(), scripted.detector());
    EXPECT_EQ(readText(file("face-result-7.txt")), "faces 2\n0.25000 0.25000 0.12500 0.25000\n0.00000 0.00000 1.00000 1.00000\n");
    EXPECT_FALSE(fs::exists(file("face-request.txt")));
    EXPECT_FALSE(fs::exists(file("face-request.claimed")));
    EXPECT_FALSE(fs::exists(file("face-result-7.txt.tmp")));
}

TEST_F(FaceFixture, ThePathIsTheRestOfTheRequestLessTrailingSpacesAndLineEnds) {
    // Spaces, tabs and line ends may separate the token from the path, but only spaces and line
    // ends are trimmed at the end. A trailing tab therefore stays part of the path.
    const std::pair<const char*, const char*> cases[] = {
        {"TCF1 a /p/x.png\r\n", "/p/x.png"},
        {"TCF1 a   \t /p/x y.png  \n\n", "/p/x y.png"},
        {"TCF1 a /p/x.png\t", "/p/x.png\t"},
        {"TCF1 a\n/p/x.png", "/p/x.png"},
    };
    for (const auto& [text, path] : cases) {
        ask(text);
        faceTick(folder(), scripted.detector());
        ASSERT_FALSE(scripted.paths.empty());
        EXPECT_EQ(scripted.paths.back(), path) << text;
    }
}

TEST_F(FaceFixture, AtMostSixteenFacesAndNoneWhenDetectionFails) {
    // Four more boxes than a result may list.
    scripted.boxes.assign(20, FaceBox{0.1, 0.2, 0.3, 0.4});
    ask("TCF1 many /p.png");
    faceTick(folder(), scripted.detector());
    const FaceResult many = parseResult(readText(file("face-result-many.txt")));
    EXPECT_EQ(many.count, 16);
    EXPECT_EQ(many.boxes.size(), 16u);

    scripted.fails = true;
    ask("TCF1 broken /p.png");
    faceTick(folder(), scripted.detector());
    // A failed detection reads the same as a picture without faces, so the asker still gets an
    // answer.
    EXPECT_EQ(readText(file("face-result-broken.txt")), "faces 0\n");
}

TEST_F(FaceFixture, MalformedAndUnsafeRequestsAreDeletedWithoutAnswer) {
    fs::create_directories(home.cache() / "a");
    const std::string cases[] = {
        "TCF2 7 /p.png", "TCF1", "TCF1 ", "",
        // a token longer than 63 bytes is malformed, never cut with its tail taken as the path
        "TCF1 " + std::string(64, 'a') + "b /x.png",
        // the token names the result file: none may lead the write elsewhere
        "TCF1 ../../escaped /p.png", "TCF1 a/b /p.png", "TCF1 . /p.png", "TCF1 .. /p.png",
    };
    for (const std::string& text : cases) {
        ask(text);
        faceTick(folder(), scripted.detector());
        EXPECT_FALSE(fs::exists(file("face-request.txt"))) << text;
        EXPECT_FALSE(fs::exists(file("face-request.claimed"))) << text;
    }
    EXPECT_TRUE(scripted.paths.empty());
    // The search covers the whole temporary home, not just the cache folder, to catch a result
    // that a token such as ../../escaped led to another place in it.
    for (const auto& entry : fs::recursive_directory_iterator(home.root()))
        if (entry.is_regular_file()) ADD_FAILURE() << "written: " << entry.path();
}

TEST_F(FaceFixture, NoRequestNoAnswer) {
    faceTick(folder(), scripted.detector());
    // A tick without a request must not leave even an empty or temporary file.
    EXPECT_TRUE(fs::is_empty(home.cache()));
}

TEST_F(FaceFixture, TheCascadeFindsTheAstronautsFaces) {
    if (!fs::exists(kAstronaut)) GTEST_SKIP() << kAstronaut << " is missing (scripts/setup installs python3-skimage)";
    // The pictures go beside the cache folder, so they do not mix with requests and results.
    const auto [two, twenty] = tiledAstronauts(home.root());
    const std::pair<fs::path, int> cases[] = {{kAstronaut, 1}, {two, 2}, {twenty, 16}};  // 20 faces, 16 reported
    for (const auto& [picture, expected] : cases) {
        // The token is reused, but the expected counts differ, so an answer left over from the
        // picture before would fail the count.
        ask("TCF1 t " + picture.string() + "\r\n");
        faceTick(folder(), platform::detectFaces);
        const FaceResult result = parseResult(readText(file("face-result-t.txt")));
        ASSERT_EQ(result.count, expected) << picture;
        for (const auto& box : result.boxes) {
            for (double v : box) EXPECT_TRUE(v >= 0 && v <= 1) << picture;
            // The left edge plus the width must stay inside the picture, and likewise the top edge
            // plus the height below.
            EXPECT_LE(box[0] + box[2], 1.0);
            EXPECT_LE(box[1] + box[3], 1.0);
        }
    }
    // The astronaut's face sits in the upper part of the picture, right of the middle.
    ask(std::string("TCF1 one ") + kAstronaut);
    faceTick(folder(), platform::detectFaces);
    const FaceResult one = parseResult(readText(file("face-result-one.txt")));
    ASSERT_EQ(one.count, 1);
    EXPECT_LT(one.boxes[0][1], 0.4);
    EXPECT_GT(one.boxes[0][0], 0.3);
}

TEST_F(FaceFixture, AMissingOrUnreadablePictureHasNoFaces) {
    writeText(home.root() / "not-a-picture.png", "text");
    // One path does not exist and the other leads to text under a picture's name; both have to
    // give an answer, not silence.
    for (const fs::path& picture : {home.root() / "missing.png", home.root() / "not-a-picture.png"}) {
        ask("TCF1 m " + picture.string());
        faceTick(folder(), platform::detectFaces);
        EXPECT_EQ(readText(file("face-result-m.txt")), "faces 0\n") << picture;
    }
}

TEST(FaceFinder, StartsOnceAndAnswersWithinTheTimerPeriod) {
    testsupport::inFreshProcess([] {
        TempHome home;
        ::unsetenv("TOLVAR_COLOR_FACE");
        startFaceFinder();
        // The mark is set in the environment, which child processes inherit; the next test shows
        // that a marked process starts no finder.
        EXPECT_STREQ(std::getenv("TOLVAR_COLOR_FACE"), "1");
        writeText(home.cache() / "face-request.txt", "TCF1 5 " + (home.root() / "missing.png").string() + "\n");
        // The answer comes from a timer, so the test looks for the file every 20 ms and gives up
        // after five seconds instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!fs::exists(home.cache() / "face-result-5.txt") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(readText(home.cache() / "face-result-5.txt"), "faces 0\n");
    });
}

TEST(FaceFinder, AMarkedProcessStartsNothing) {
    testsupport::inFreshProcess([] {
        TempHome home;
        ::setenv("TOLVAR_COLOR_FACE", "1", 1);
        startFaceFinder();
        writeText(home.cache() / "face-request.txt", "TCF1 5 /missing.png\n");
        // That nothing happens can only be shown by waiting; the request must still lie there
        // untouched afterwards.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        EXPECT_TRUE(fs::exists(home.cache() / "face-request.txt"));
    });
}
