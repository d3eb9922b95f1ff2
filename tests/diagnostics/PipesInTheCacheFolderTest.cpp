// A named pipe in place of any file the effect reads from the cache folder: every reader returns at once
// with nothing read, instead of waiting for a writer that never comes (and holding the host's thread).
#include "compare/CompareFile.h"
#include "compare/LiveFile.h"
#include "controls/CustomSizes.h"
#include "diagnostics/RegularFile.h"
#include "host/Visibility.h"
#include "services/ColorPicker.h"
#include "services/CursorHold.h"
#include "services/FaceFinder.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tolvar {
namespace {

namespace fs = std::filesystem;
using testsupport::TempHome;

constexpr auto kPrompt = std::chrono::seconds(5);

void makePipe(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }

// Runs `read` on a thread of its own. A reader still waiting after kPrompt fails the test, and is then set
// free by a writer that opens and closes the pipe, so the test always ends.
void expectPrompt(const char* what, const fs::path& pipe, const std::function<void()>& read) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread reader([&] {
        read();
        done.set_value();
    });
    if (finished.wait_for(kPrompt) != std::future_status::ready) {
        ADD_FAILURE() << what << " waits on a named pipe";
        while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) ::close(writer);
    }
    reader.join();
}

TEST(PipesInTheCacheFolder, OnlyRegularFilesAreOpened) {
    TempHome home;
    const fs::path pipe = home.cache() / "pipe.txt";
    makePipe(pipe);
    expectPrompt("openRegularFile", pipe, [&] { EXPECT_EQ(openRegularFile(pipe.string()), nullptr); });
    EXPECT_EQ(openRegularFile(home.cache().string()), nullptr);
    EXPECT_EQ(openRegularFile((home.cache() / "missing.txt").string()), nullptr);
    testsupport::writeText(home.cache() / "plain.txt", "x");
    std::FILE* file = openRegularFile((home.cache() / "plain.txt").string());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 'x');
    std::fclose(file);
}

TEST(PipesInTheCacheFolder, CompanionFilesAndRequests) {
    TempHome home;
    const fs::path cache = home.cache();
    const fs::path live = cache / "live.txt", compare = cache / "compare.txt", gear = cache / "gear.txt";
    for (const fs::path& path : {live, compare, gear}) makePipe(path);
    expectPrompt("live.txt", live, [&] { EXPECT_TRUE(LiveFile(live.string()).read(42, 0).probes.empty()); });
    expectPrompt("compare.txt", compare, [&] { EXPECT_EQ(Comparison(compare.string()).referenceFor(42), nullptr); });
    const double now = static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count());
    expectPrompt("gear.txt", gear, [&] { EXPECT_FALSE(readGearFile(gear.string(), now)); });

    // The reference picture a good compare.txt names.
    fs::remove(compare);
    testsupport::writeText(compare, "TC2 1 42 7\n");
    makePipe(cache / "reference-7.ppm");
    expectPrompt("reference-7.ppm", cache / "reference-7.ppm",
                 [&] { EXPECT_EQ(Comparison(compare.string()).referenceFor(42), nullptr); });

    // A request is claimed by renaming it, then read under its claimed name.
    ColorPicker picker(cache.string(), [] { return std::unique_ptr<platform::ColorSampler>(); });
    makePipe(cache / "pick-request.txt");
    expectPrompt("pick-request.txt", picker.claimedPath(), [&] { picker.poll(nowMilliseconds()); });
    EXPECT_FALSE(picker.samplerShown());
    makePipe(cache / "face-request.txt");
    bool detected = false;
    expectPrompt("face-request.txt", cache / "face-request.claimed", [&] {
        faceTick(cache.string(), [&](const std::string&) {
            detected = true;
            return std::optional<std::vector<platform::FaceBox>>();
        });
    });
    EXPECT_FALSE(detected);
}

TEST(PipesInTheCacheFolder, TheSwitchAndTheRecordedWidths) {
    testsupport::inFreshProcess([] {
        TempHome home;
        makePipe(home.cache() / "ecw.txt");
        makePipe(home.cache() / "ui-widths.txt");
        expectPrompt("ecw.txt", home.cache() / "ecw.txt", [] { EXPECT_FALSE(midtonesEnabled()); });
        expectPrompt("ui-widths.txt", home.cache() / "ui-widths.txt",
                     [] { EXPECT_EQ(customWidth(CustomKind::TintWheels), 535); });
    });
}

}  // namespace
}  // namespace tolvar
