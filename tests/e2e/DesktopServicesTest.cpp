// The desktop services as a host meets them: started by GLOBAL_SETUP in Premiere Pro only, a pick
// request answered while frames render, geared drags through the host's mouse events, and the
// companion's commands.
#include "hostsim/Desktop.h"
#include "hostsim/Host.h"
#include "hostsim/HostRender.h"
#include "tests/e2e/Cli.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>
#include <thread>

using hostsim::Host;
using hostsim::HostApp;
namespace fs = std::filesystem;

namespace {

// FacesFromTheTool skips itself when this picture is not installed.
constexpr const char* kAstronaut = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// Tells only whether the variable exists; an empty value counts as marked too.
bool marked(const char* name) { return std::getenv(name) != nullptr; }

// A left-button event at one fixed place, whatever its deltas. The place is given twice: globalY
// counts down from the top of the 480-pixel display and y counts up from its bottom, so 100 from
// the top is 480 - 100 = 380.
TolvarMouseEvent leftButton(int32_t type, double dx, double dy) {
    TolvarMouseEvent event{};
    event.type = type;
    event.deltaX = dx;
    event.deltaY = dy;
    event.hasGlobalLocation = 1;
    event.globalX = 100;
    event.globalY = 100;
    event.x = 100;
    event.y = 380;
    event.clickCount = 1;
    event.pressure = 1;
    return event;
}

}  // namespace

// The environment marks and the mouse monitor belong to the whole process, so the test needs one
// of its own. After Effects has to start first: once Premiere has set the marks, their absence
// could no longer be checked.
TEST(DesktopServices, StartOnlyInPremiereProAndOncePerProcess) {
    testsupport::inFreshProcess([] {
        e2e::testHome();
        ::unsetenv("TOLVAR_COLOR_FACE");
        ::unsetenv("TOLVAR_COLOR_HOLD");
        Host afterEffects(HostApp::AfterEffects);
        afterEffects.start();
        // Work that the start queued has to run before the checks, or finding no marks would prove
        // nothing.
        hostsim::drainMainQueue();
        EXPECT_FALSE(marked("TOLVAR_COLOR_FACE"));
        EXPECT_FALSE(marked("TOLVAR_COLOR_HOLD"));
        EXPECT_EQ(hostsim::mouseMonitorCount(), 0u);

        Host premiere(HostApp::Premiere);
        premiere.start();
        hostsim::drainMainQueue();
        // EXPECT_STREQ counts a null from getenv as a mismatch, so an unset variable fails the
        // test without crashing it.
        EXPECT_STREQ(std::getenv("TOLVAR_COLOR_FACE"), "1");
        EXPECT_STREQ(std::getenv("TOLVAR_COLOR_HOLD"), "1");
        EXPECT_EQ(hostsim::mouseMonitorCount(), 1u);

        Host second(HostApp::Premiere);
        second.start();
        // A drain of 0 shows that the second Premiere host queued nothing; the monitor count then
        // stays at 1.
        EXPECT_EQ(hostsim::drainMainQueue(), 0u);
        EXPECT_EQ(hostsim::mouseMonitorCount(), 1u);
    });
}

TEST(DesktopServices, AGearFileFromTheToolGearsTheHostsNextDrag) {
    SKIP_WITHOUT_TOOL("Xvfb");
    SKIP_WITHOUT_TOOL("xdotool");
    testsupport::inFreshProcess([] {
        e2e::testHome();
        testsupport::Xvfb display;  // 640 x 480
        ASSERT_TRUE(display.ok());
        ::unsetenv("TOLVAR_COLOR_HOLD");
        Host premiere(HostApp::Premiere);
        premiere.start();
        hostsim::drainMainQueue();

        // The gear has to be set before the press, which is where a drag takes it up.
        const e2e::CliRun gear = e2e::runTolvar("gear 0.25 0.05");
        ASSERT_EQ(gear.status, 0) << gear.output;
        hostsim::deliverMouseEvent(leftButton(TolvarMouse_LeftDown, 0, 0));
        for (int i = 0; i < 4; ++i) hostsim::deliverMouseEvent(leftButton(TolvarMouse_LeftDragged, 25, -10));
        const TolvarMouseEvent release = hostsim::deliverMouseEvent(leftButton(TolvarMouse_LeftUp, 0, 0));
        // Four drags of 25 at 0.25 move x by 100 * 0.25 = 25, from 100 to 125. Four of -10 move
        // the pointer up by 40 * 0.25 = 10, from 100 to 90 below the top, which is 390 in the
        // event's upward y.
        EXPECT_DOUBLE_EQ(release.x, 125);
        EXPECT_DOUBLE_EQ(release.y, 480 - 90);
        // The display's own pointer has to have moved as well, not just the numbers in the event;
        // it counts Y from the top.
        EXPECT_NE(testsupport::pointerLocation().find("X=125\nY=90\n"), std::string::npos) << testsupport::pointerLocation();

        // The next press finds no gear (gears of 1), and the drag passes as it came.
        ASSERT_EQ(e2e::runTolvar("gear 1").status, 0);
        hostsim::deliverMouseEvent(leftButton(TolvarMouse_LeftDown, 0, 0));
        // leftButton leaves x at 100 even with a delta of 25, so 100 coming back means the event
        // was not rewritten.
        EXPECT_DOUBLE_EQ(hostsim::deliverMouseEvent(leftButton(TolvarMouse_LeftDragged, 25, 0)).x, 100);
    });
}

TEST(DesktopServices, PickColorWhileAHostRendersPicksTheClickedColour) {
    SKIP_WITHOUT_TOOL("Xvfb");
    SKIP_WITHOUT_TOOL("xdotool");
    SKIP_WITHOUT_TOOL("xsetroot");
    testsupport::inFreshProcess([] {
        e2e::testHome();  // before the module fixes its cache folder
        testsupport::Xvfb display;
        ASSERT_TRUE(display.ok());
        ASSERT_TRUE(testsupport::run("xsetroot -solid '#ff8000'"));
        Host host(HostApp::AfterEffects);
        host.start();
        hostsim::World input(hostsim::PixelKind::Argb8, 8, 8), output(hostsim::PixelKind::Argb8, 8, 8);

        // The tool blocks until the pick is answered, and this thread has to keep rendering and
        // draining meanwhile, so the tool gets its own. A future from std::async waits in its
        // destructor, so a failed ASSERT below still waits for the tool to end.
        auto tool = std::async(std::launch::async, [] { return e2e::runTolvar("pick-color --wait 60"); });
        const fs::path cache = e2e::cacheDir();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The 50 ms wait also paces the loop: each turn renders a frame, drains the queue and
        // looks for the marker.
        while (tool.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready &&
               std::chrono::steady_clock::now() < deadline) {
            ASSERT_EQ(hostsim::render(host, input, output), PF_Err_NONE);
            hostsim::drainMainQueue();
            bool started = false;
            for (const auto& entry : fs::directory_iterator(cache))
                started |= entry.path().filename().string().rfind("pick-started-", 0) == 0;
            // A click made before the pick has started could not answer it, hence the marker. The
            // click's own result is ignored because the next turn clicks again while the marker is
            // there.
            if (started) testsupport::run("xdotool mousemove 300 200 click 1");
        }
        // Tells a finished tool from a passed deadline; get() alone would block on a tool still
        // running.
        ASSERT_EQ(tool.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the tool never finished";
        const e2e::CliRun pick = tool.get();
        EXPECT_EQ(pick.status, 0) << pick.output;
        // The root window is #ff8000: 0xff / 255 = 1, 0x80 / 255 = 128 / 255 = 0.50196, and 0.
        EXPECT_EQ(pick.output, "color 1.00000 0.50196 0.00000 device 1.00000 0.50196 0.00000\n");
    });
}

TEST(DesktopServices, FacesFromTheTool) {
    if (!fs::exists(kAstronaut)) GTEST_SKIP() << kAstronaut << " is missing (scripts/setup installs python3-skimage)";
    const e2e::CliRun astronaut = e2e::runTolvar(std::string("faces ") + kAstronaut);
    ASSERT_EQ(astronaut.status, 0) << astronaut.output;
    // The picture reader may warn on standard error first; the answer is the last two lines.
    const size_t answer = astronaut.output.find("faces ");
    ASSERT_NE(answer, std::string::npos) << astronaut.output;
    std::istringstream lines(astronaut.output.substr(answer));
    std::string word;
    int count = 0;
    double x = -1, y = -1, width = -1, height = -1;
    // Line ends are plain whitespace to >>, so one chain reads the count and the first box after
    // it. An answer without a box fails here, before the count is compared.
    ASSERT_TRUE(lines >> word >> count >> x >> y >> width >> height) << astronaut.output;
    EXPECT_EQ(count, 1);
    // The box is in fractions of the picture; one given in whole pixels would fail.
    for (double v : {x, y, width, height}) EXPECT_TRUE(v > 0 && v < 1) << astronaut.output;
}

// Each case uses EXPECT, so one wrongly accepted command does not hide the rest.
TEST(DesktopServices, TheToolsRefuseBadInputWithStatusTwo) {
    // The gear cases go below and above the accepted range, add a word or a third number, and try
    // nan, which compares false with every bound and so slips through a plain "too small or too
    // large" check.
    const char* cases[] = {
        "faces", "faces /no/such/picture.png", "faces a.png b.png",
        "gear", "gear 0.01", "gear 4.5", "gear 0.5 x", "gear 0.5 0.5 0.5", "gear nan",
        "pick-color --wait", "pick-color --wait 0",
    };
    for (const char* arguments : cases) {
        const e2e::CliRun run = e2e::runTolvar(arguments);
        EXPECT_EQ(run.status, 2) << arguments << ": " << run.output;
        // The status alone could come with silence; the output has to hold the tool's name as
        // well.
        EXPECT_NE(run.output.find("tolvar "), std::string::npos) << arguments;
    }
}
