/*
 * Drives the screen colour sampler and the screen pointer against a virtual X display, with
 * command-line tools standing in for the user. The sampler's answer reaches the test only when the
 * main queue is drained, so sampleWhile alternates between acting and draining. The tests that
 * need a display are skipped where a tool is absent.
 */
#include "platform/Dispatch.h"
#include "platform/desktop/ColorSampler.h"
#include "platform/desktop/Pointer.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

using namespace tolvar::platform;
using testsupport::run;

namespace {

// Shows the sampler and repeats a user's action until its answer arrives on the main queue: the
// sampler grabs the pointer a moment after show returns.
std::optional<std::optional<SampledColor>> sampleWhile(const std::string& action) {
    // Two levels of optional keep three results apart: empty outside means no answer before the
    // deadline, empty inside means cancelled, and otherwise a colour was picked. Assigning an
    // empty colour still fills the outer level, so a cancel also ends the loop.
    std::optional<std::optional<SampledColor>> answer;
    auto sampler = makeScreenColorSampler();
    sampler->show([&](const std::optional<SampledColor>& color) { answer = color; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!action.empty()) run(action);
        MainQueue::instance().drain();
    }
    return answer;
}

}  // namespace

TEST(ScreenColorSampler, AClickPicksThePixelAndEscapeCancels) {
    SKIP_WITHOUT_TOOL("Xvfb");
    SKIP_WITHOUT_TOOL("xdotool");
    SKIP_WITHOUT_TOOL("xsetroot");
    testsupport::Xvfb display;
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(run("xsetroot -solid '#ff8000'"));

    const auto picked = sampleWhile("xdotool mousemove 200 100 click 1");
    ASSERT_TRUE(picked.has_value()) << "no answer";
    ASSERT_TRUE(picked->has_value()) << "cancelled";
    ASSERT_TRUE((*picked)->srgb && (*picked)->device);
    // The whole root window has one colour, so the exact click position does not matter: ff is
    // 255/255, 80 is 128/255 and 00 is 0.
    EXPECT_EQ(*(*picked)->srgb, (Rgb{1.0, 128 / 255.0, 0.0}));
    EXPECT_EQ(*(*picked)->device, *(*picked)->srgb);

    const auto escaped = sampleWhile("xdotool key Escape");
    ASSERT_TRUE(escaped.has_value()) << "no answer";
    EXPECT_FALSE(escaped->has_value());
}

TEST(ScreenColorSampler, WithoutADisplayItCancelsAtOnce) {
    const char* previous = std::getenv("DISPLAY");
    // Copied before the variable is unset, because the pointer from getenv need not stay valid
    // after that; later it is only compared with null.
    const std::string saved = previous != nullptr ? previous : "";
    ::unsetenv("DISPLAY");
    const auto answer = sampleWhile("");
    if (previous != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST(ScreenPointer, WarpsTheCursorOnTheDisplay) {
    SKIP_WITHOUT_TOOL("Xvfb");
    SKIP_WITHOUT_TOOL("xdotool");
    testsupport::Xvfb display;
    ASSERT_TRUE(display.ok());
    // screenPointer() keeps the display of its first use; no other test of this binary uses it.
    Pointer& pointer = screenPointer();
    const auto screens = pointer.screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens.front().width, 640);
    EXPECT_EQ(screens.front().height, 480);
    // Fractions that round in opposite directions: 123.4 goes down to 123 and 56.6 up to 57, where
    // truncation would give 56.
    pointer.warpCursor(123.4, 56.6);
    const std::string where = testsupport::pointerLocation();
    EXPECT_NE(where.find("X=123\nY=57\n"), std::string::npos) << where;
}
