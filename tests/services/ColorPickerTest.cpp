/*
 * Drives the colour picker through its files in a temporary cache folder, with a scripted sampler
 * in place of the one on screen. A test writes pick-request.txt, polls and drains the main queue,
 * which leaves a started file and a shown sampler; pick then delivers the user's answer through
 * the same queue and the result file is read back. The order matters, because pick needs the
 * handler that showing the sampler stored. Refused requests, busy pickers and several pickers
 * racing for one request are covered as well.
 */
#include "services/ColorPicker.h"

#include "diagnostics/CacheFolder.h"
#include "platform/Dispatch.h"
#include "platform/desktop/HostDesktop.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <tuple>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace tolvar;
using platform::SampledColor;
using testsupport::readText;
using testsupport::TempHome;
using testsupport::writeText;
namespace fs = std::filesystem;

namespace {

constexpr double kNow = 1.8e12;  // a fixed wall-clock time in milliseconds

// A sampler the test answers by hand; counts how many were made and which is on screen.
struct ScriptedSamplers {
    struct Sampler final : platform::ColorSampler {
        explicit Sampler(ScriptedSamplers& owner) : owner(owner) {}
        // The handler is kept in the owner, not in the sampler, so pick can still reach it
        // whatever happens to the sampler object. A later show replaces it.
        void show(platform::SampleHandler onSelection) override { owner.shown = std::move(onSelection); }
        ScriptedSamplers& owner;
    };
    // The returned maker holds a pointer to this object, which therefore has to stay in place and
    // outlive the pickers that use it.
    platform::ColorSamplerMaker maker() {
        return [this] {
            ++made;
            return std::make_unique<Sampler>(*this);
        };
    }
    // The user picks (or cancels, with no colour); the answer arrives through the main queue.
    void pick(const std::optional<SampledColor>& color) {
        // The handler is copied into the posted task, so the task does not depend on what shown
        // holds by the time it runs.
        platform::postToMain([handler = shown, color] { handler(color); });
        platform::MainQueue::instance().drain();
    }
    // Atomic because the copies in the race test poll from several threads.
    std::atomic<int> made{0};
    platform::SampleHandler shown;
};

// The time is written as whole milliseconds, so kNow becomes 1800000000000. The longest token
// passed in has 64 digits and fits the buffer with room to spare.
std::string request(const std::string& token, double timeMs) {
    char text[256];
    std::snprintf(text, sizeof text, "TCP1 %s %.0f\n", token.c_str(), timeMs);
    return text;
}

// Members are built in this order: the picker takes its folder from home and its maker from
// samplers, and it is destroyed before both.
struct PickFixture : ::testing::Test {
    TempHome home;
    ScriptedSamplers samplers;
    ColorPicker picker{home.cache().string(), samplers.maker()};
    fs::path file(const std::string& name) const { return home.cache() / name; }
    void ask(const std::string& token, double timeMs) { writeText(file("pick-request.txt"), request(token, timeMs)); }
    // Draining straight after the poll runs what the poll posted to the main queue, so the checks
    // that follow see the finished state.
    void pollAndDrain(double nowMs = kNow) {
        picker.poll(nowMs);
        platform::MainQueue::instance().drain();
    }
};

}  // namespace

TEST_F(PickFixture, ARequestIsClaimedStartedAndAnsweredWithThePickedColour) {
    ask("42", kNow);
    pollAndDrain();
    EXPECT_FALSE(fs::exists(file("pick-request.txt")));
    EXPECT_FALSE(fs::exists(picker.claimedPath()));
    EXPECT_EQ(readText(file("pick-started-42.txt")), "started\n");
    EXPECT_FALSE(fs::exists(file("pick-result-42.txt")));
    // Ends the test here if nothing is shown, since pick would have no handler to call.
    ASSERT_TRUE(picker.samplerShown());

    // The first colour is the sRGB form and the second the device form; the answer gives them in
    // that order with five decimals.
    samplers.pick(SampledColor{platform::Rgb{1, 0, 0}, platform::Rgb{0.91764, 0.2, 0.13725}});
    EXPECT_EQ(readText(file("pick-result-42.txt")), "color 1.00000 0.00000 0.00000 device 0.91764 0.20000 0.13725\n");
    EXPECT_FALSE(picker.samplerShown());
    EXPECT_FALSE(fs::exists(file("pick-result-42.txt.tmp")));
}

TEST_F(PickFixture, CancelAndColoursThatCannotBeConverted) {
    // Without an sRGB form the answer is a cancel even though the device colour is known. Without
    // a device form the sRGB numbers are repeated in its place. Values outside 0 to 1, such as
    // 1.25 and -0.1, are written unclamped.
    const std::pair<std::optional<SampledColor>, const char*> cases[] = {
        {std::nullopt, "cancel\n"},                                       // Escape
        {SampledColor{std::nullopt, platform::Rgb{1, 1, 1}}, "cancel\n"},  // no sRGB form
        {SampledColor{platform::Rgb{0.5, 1.25, -0.1}, std::nullopt},       // a screen without a colour space
         "color 0.50000 1.25000 -0.10000 device 0.50000 1.25000 -0.10000\n"},
    };
    int token = 1;
    for (const auto& [color, answer] : cases) {
        ask(std::to_string(token), kNow);
        pollAndDrain();
        samplers.pick(color);
        EXPECT_EQ(readText(file("pick-result-" + std::to_string(token) + ".txt")), answer) << token;
        ++token;
    }
}

TEST_F(PickFixture, TheTimeWindowIsFiveSecondsEitherWay) {
    // Both ends belong to the window: 5000 ms counts and 5001 ms does not, for times in the past
    // and in the future. A request outside it is still deleted.
    const std::pair<double, bool> cases[] = {{-5000, true}, {-5001, false}, {5000, true}, {5001, false}};
    int token = 100;
    for (const auto& [offset, answered] : cases) {
        ask(std::to_string(token), kNow + offset);
        pollAndDrain();
        EXPECT_FALSE(fs::exists(file("pick-request.txt"))) << offset;
        EXPECT_EQ(fs::exists(file("pick-started-" + std::to_string(token) + ".txt")), answered) << offset;
        // A sampler left on screen would turn the next request into a busy answer, so it is
        // cancelled first.
        if (picker.samplerShown()) samplers.pick(std::nullopt);
        ++token;
    }
}

TEST_F(PickFixture, MalformedRequestsAreDeletedWithoutAnswer) {
    const std::string sixtyFourDigits(64, '7');
    // The last value is the time given to the poll. It is 7 in one row because a token cut at 63
    // digits would leave 7 as the time; at kNow such a request would look stale, and the cut would
    // go unnoticed.
    const std::tuple<const char*, std::string, double> cases[] = {
        {"letters in the token", request("4a2", kNow), kNow},
        {"64 digits", request(sixtyFourDigits, kNow), kNow},
        // The tail of a long token is not the time: "7" would be fresh at 7 ms.
        {"64 digits, then a number", "TCP1 " + sixtyFourDigits + " -99\n", 7},
        {"no time", "TCP1 42\n", kNow},
        {"a time that is no number", "TCP1 1 nan\n", kNow},
        {"an infinite time", "TCP1 1 -inf\n", kNow},
        {"a time beyond a double", "TCP1 1 1e999\n", kNow},
        {"another magic", "TCP2 42 " + std::to_string(static_cast<long long>(kNow)) + "\n", kNow},
        {"empty", "", kNow},
    };
    for (const auto& [why, text, now] : cases) {
        writeText(file("pick-request.txt"), text);
        pollAndDrain(now);
        EXPECT_FALSE(fs::exists(file("pick-request.txt"))) << why;
    }
    EXPECT_EQ(samplers.made.load(), 0);
    // The folder has to be empty, which rules out started, result and claimed files under whatever
    // name.
    for (const auto& entry : fs::directory_iterator(home.cache()))
        ADD_FAILURE() << "left behind: " << entry.path().filename();
}

TEST_F(PickFixture, ASecondRequestWhileTheSamplerIsShownIsAnsweredBusy) {
    ask("1", kNow);
    pollAndDrain();
    ask("2", kNow);
    pollAndDrain();
    EXPECT_EQ(readText(file("pick-result-2.txt")), "cancel busy\n");
    EXPECT_FALSE(fs::exists(file("pick-started-2.txt")));
    // The stored handler still belongs to request 1, because the busy answer made no second
    // sampler.
    samplers.pick(SampledColor{platform::Rgb{0, 0, 1}, platform::Rgb{0, 0, 1}});
    EXPECT_EQ(readText(file("pick-result-1.txt")), "color 0.00000 0.00000 1.00000 device 0.00000 0.00000 1.00000\n");
    EXPECT_EQ(samplers.made.load(), 1);
}

TEST(ColorPicker, ExactlyOneOfSeveralCopiesClaimsARequest) {
    TempHome home;
    ScriptedSamplers samplers;
    std::vector<std::unique_ptr<ColorPicker>> copies;
    for (int i = 0; i < 6; ++i) copies.push_back(std::make_unique<ColorPicker>(home.cache().string(), samplers.maker()));
    // Copies that shared a claimed path could overwrite each other's claim.
    EXPECT_NE(copies[0]->claimedPath(), copies[1]->claimedPath());
    for (int round = 0; round < 20; ++round) {
        writeText(home.cache() / "pick-request.txt", request(std::to_string(round), kNow));
        // The threads spin on this flag so that their polls start as close together as possible.
        // They borrow it and their copy by reference, which is sound because they are joined
        // before the round ends.
        std::atomic<bool> go{false};
        std::vector<std::thread> renders;
        for (auto& copy : copies)
            renders.emplace_back([&go, &copy] {
                while (!go) std::this_thread::yield();
                copy->poll(kNow);
            });
        go = true;
        for (auto& render : renders) render.join();
        platform::MainQueue::instance().drain();
        int shown = 0;
        // A bool adds 0 or 1, so the sum is the number of copies that won the request.
        for (auto& copy : copies) shown += copy->samplerShown();
        ASSERT_EQ(shown, 1) << "round " << round;
        // Frees the winner for the next round, where it would otherwise answer busy.
        samplers.pick(std::nullopt);
    }
    EXPECT_EQ(samplers.made.load(), 20);
}

TEST(ColorPicker, NothingIsClaimedWithoutHome) {
    // HOME belongs to the whole process, so it is unset in a process of its own.
    testsupport::inFreshProcess([] {
        TempHome home;
        // The request carries the real time, so it is not left lying for being stale.
        writeText(home.cache() / "pick-request.txt", request("9", nowMilliseconds()));
        ::unsetenv("HOME");
        pollPickRequest();
        platform::MainQueue::instance().drain();
        EXPECT_EQ(cacheFolder(), "");
        EXPECT_TRUE(fs::exists(home.cache() / "pick-request.txt"));
    });
}
