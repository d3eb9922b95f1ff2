/*
 * Feeds mouse events through the cursor hold and checks where the cursor is warped and what the
 * host receives. A press reads gear.txt and may start a geared drag; the moves then add their
 * deltas, scaled by the gear, to the position of the press, and the release ends it. A recording
 * pointer takes the warps instead of a real screen. Global positions count down from the top of
 * the first screen and event positions count up from its bottom, so expected y values are flipped
 * with that screen's height.
 */
#include "services/CursorHold.h"

#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cmath>
#include <string>
#include <vector>

using namespace tolvar;
using testsupport::TempHome;
using testsupport::writeText;

namespace {

constexpr double kScreenHeight = 1080;

struct RecordingPointer final : platform::Pointer {
    std::vector<platform::ScreenFrame> screens() override { return frames; }
    void warpCursor(double x, double y) override { warps.push_back({x, y}); }
    void associateMouseAndCursor() override { ++associations; }
    // The second screen has another height, so a flip that used it instead of the first would give
    // a wrong y.
    std::vector<platform::ScreenFrame> frames{{0, 0, 1920, kScreenHeight}, {1920, 0, 1280, 1024}};
    std::vector<std::pair<double, double>> warps;
    int associations = 0;
};

// Wall-clock time, because it is set against the modification time of a file.
double nowSeconds() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + now.tv_usec / 1e6;
}

// Writes the gear file as if it had been written secondsAgo before now.
void writeGears(const TempHome& home, const std::string& text, double secondsAgo) {
    const auto path = home.cache() / "gear.txt";
    writeText(path, text);
    const double when = nowSeconds() - secondsAgo;
    timespec times[2];
    // Splits the time into whole seconds and the rest in nanoseconds: 12.25 becomes 12 and
    // 250000000.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(when));
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((when - std::floor(when)) * 1e9);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TolvarMouseEvent mouse(int32_t type, double dx = 0, double dy = 0, bool shift = false) {
    TolvarMouseEvent event{};
    event.type = type;
    event.modifierFlags = shift ? TolvarMouse_ShiftFlag : 0;
    event.deltaX = dx;
    event.deltaY = dy;
    event.hasGlobalLocation = 1;
    // The global position stays the same in each event of a drag, so a geared position can come
    // only from the deltas.
    event.globalX = 500;  // the real cursor, which a geared drag leaves behind
    event.globalY = 300;
    event.x = 500;
    event.y = kScreenHeight - 300;
    // Arbitrary but distinct values, which let a test see that they survive in the delivered
    // event.
    event.timestamp = 12.5;
    event.eventNumber = 77;
    event.clickCount = 1;
    event.pressure = 1;
    return event;
}

// A press, a drag of 100 points to the right and 40 down in four moves, and a release.
struct Drag {
    std::vector<TolvarMouseEvent> delivered;
};
Drag drag(CursorHold& hold, bool shift) {
    Drag result;
    // The press goes without Shift even when the drag has it, so the second gear has to be chosen
    // from the flags of the moves.
    result.delivered.push_back(hold.holdMonitor(mouse(TolvarMouse_LeftDown)));
    for (int i = 0; i < 4; ++i) result.delivered.push_back(hold.holdMonitor(mouse(TolvarMouse_LeftDragged, 25, 10, shift)));
    result.delivered.push_back(hold.holdMonitor(mouse(TolvarMouse_LeftUp, 0, 0, shift)));
    return result;
}

}  // namespace

TEST(CursorHold, AFreshGearFileGearsTheNextDrag) {
    TempHome home;
    writeGears(home, "GEAR 0.25 0.05\n", 1);
    const std::pair<bool, double> cases[] = {{false, 0.25}, {true, 0.05}};
    for (const auto& [shift, gear] : cases) {
        RecordingPointer pointer;
        CursorHold hold(pointer);
        const Drag result = drag(hold, shift);
        // One warp for each of the four moves, and none for the press or the release.
        ASSERT_EQ(pointer.warps.size(), 4u);
        // With gear 0.25 the cursor ends at 500 + 25 = 525 and 300 + 10 = 310; with Shift and 0.05
        // it ends at 505 and 302.
        EXPECT_DOUBLE_EQ(pointer.warps.back().first, 500 + 100 * gear) << shift;
        EXPECT_DOUBLE_EQ(pointer.warps.back().second, 300 + 40 * gear) << shift;
        EXPECT_EQ(pointer.associations, 4);
        // The host sees the geared position in the first screen's bottom-left coordinates.
        const TolvarMouseEvent& release = result.delivered.back();
        EXPECT_EQ(release.type, TolvarMouse_LeftUp);
        EXPECT_DOUBLE_EQ(release.x, 500 + 100 * gear);
        EXPECT_DOUBLE_EQ(release.y, kScreenHeight - (300 + 40 * gear));
        EXPECT_EQ(release.eventNumber, 77);
        EXPECT_EQ(release.timestamp, 12.5);
        EXPECT_EQ(release.modifierFlags, shift ? TolvarMouse_ShiftFlag : 0u);
        EXPECT_FALSE(hold.state().active);
        // The press itself passes untouched.
        EXPECT_EQ(result.delivered.front().x, 500);
    }
}

TEST(CursorHold, GearFilesThatLeaveTheDragAlone) {
    // The third text is well formed, but a gear of 1 changes nothing, so no drag is taken over.
    const std::pair<const char*, double> cases[] = {
        {"GEAR 0.25 0.05\n", 3},  // stale
        {"GEAR 5 0.5\n", 1},      // first gear out of range
        {"GEAR 1 1\n", 1},
        {"GEAR 0.01\n", 1},  // a gear must be above 0.01
        {"gear 0.5\n", 1},
    };
    for (const auto& [text, age] : cases) {
        TempHome home;
        writeGears(home, text, age);
        RecordingPointer pointer;
        CursorHold hold(pointer);
        const Drag result = drag(hold, false);
        EXPECT_TRUE(pointer.warps.empty()) << text;
        for (const TolvarMouseEvent& event : result.delivered) EXPECT_EQ(event.x, 500) << text;
    }
}

TEST(CursorHold, ASecondGearFallsBackToTheFirst) {
    // The number is the distance covered over 100 points: 25 at gear 0.25 and 50 at gear 0.5. It
    // is the same with Shift, because the second gear is missing or out of range.
    const std::pair<const char*, double> cases[] = {{"GEAR 0.25\n", 25}, {"GEAR 0.5 5\n", 50}, {"GEAR 0.5 0.01\n", 50}};
    for (const auto& [text, moved] : cases) {
        TempHome home;
        writeGears(home, text, 1);
        for (bool shift : {false, true}) {
            RecordingPointer pointer;
            CursorHold hold(pointer);
            drag(hold, shift);
            // Calling back on an empty list would be undefined, so the test stops here if nothing
            // was warped.
            ASSERT_FALSE(pointer.warps.empty()) << text;
            EXPECT_DOUBLE_EQ(pointer.warps.back().first, 500 + moved) << text << " shift " << shift;
        }
    }
}

TEST(CursorHold, TheFileCountsFromTwoAndAHalfSecondsBeforeToFiveAfter) {
    TempHome home;
    const auto path = (home.cache() / "gear.txt").string();
    writeText(path, "GEAR 2\n");
    struct stat info{};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The age is counted from the time stamped on the file, not from the clock, so the narrow
    // margins below do not depend on how fast the test runs.
    const double written = info.st_mtim.tv_sec + info.st_mtim.tv_nsec / 1e9;
    // A negative age means the file is dated later than the moment of reading.
    const std::pair<double, bool> cases[] = {{2.4, true}, {2.6, false}, {-4.9, true}, {-5.1, false}};
    for (const auto& [age, counts] : cases) EXPECT_EQ(readGearFile(path, written + age).has_value(), counts) << age;
    EXPECT_FALSE(readGearFile(path + "-missing", written).has_value());
}

TEST(CursorHold, WithoutHomeOrAGlobalLocationNothingIsGeared) {
    TempHome home;
    writeGears(home, "GEAR 0.5\n", 0);
    RecordingPointer pointer;
    CursorHold hold(pointer);
    TolvarMouseEvent press = mouse(TolvarMouse_LeftDown);
    // Without a global location there is no start point to add scaled deltas to.
    press.hasGlobalLocation = 0;
    hold.holdMonitor(press);
    EXPECT_FALSE(hold.state().active);

    ::unsetenv("HOME");
    hold.holdMonitor(mouse(TolvarMouse_LeftDown));
    EXPECT_FALSE(hold.state().active);
    ::setenv("HOME", home.root().c_str(), 1);
    // With HOME back, the same file starts a drag, which shows that the two refusals above were
    // not the file's doing. This has to happen before the file goes stale.
    hold.holdMonitor(mouse(TolvarMouse_LeftDown));
    EXPECT_TRUE(hold.state().active);
    // Any press ends a geared drag first.
    writeGears(home, "GEAR 1\n", 0);
    // The new press drops the running drag and then finds a gear of 1, so no other drag starts.
    hold.holdMonitor(mouse(TolvarMouse_LeftDown));
    EXPECT_FALSE(hold.state().active);
}

TEST(CursorHold, RetargetingConvertsIntoTheEventsWindow) {
    TolvarMouseEvent event = mouse(TolvarMouse_LeftDragged, 3, 4);
    event.windowNumber = 12;
    event.windowOriginX = 100;
    event.windowOriginY = 200;
    const std::vector<platform::ScreenFrame> screens{{0, 0, 1920, kScreenHeight}};
    // The window's origin is taken off after the flip: x is 400 - 100 = 300 and y is 1080 - 280 -
    // 200 = 600. The deltas are cleared along with the move.
    const TolvarMouseEvent moved = retargetMouseEvent(event, 400, 280, screens);
    EXPECT_DOUBLE_EQ(moved.x, 300);
    EXPECT_DOUBLE_EQ(moved.y, kScreenHeight - 280 - 200);
    EXPECT_EQ(moved.windowNumber, 12);
    EXPECT_EQ(moved.deltaX, 0);

    // Without a screen there is no height to flip with, so the event comes back as it was.
    const TolvarMouseEvent untouched = retargetMouseEvent(event, 400, 280, {});
    EXPECT_DOUBLE_EQ(untouched.x, event.x);
    EXPECT_EQ(untouched.deltaX, 3);
}
