/*
 * Checks that invalidateCustomUI marks the event as handled and asks for a refresh in any case,
 * but asks for an immediate update only when the host's invalidate call succeeds. FakeApp plays
 * the host: it hands out one suite and counts how often it is acquired, released and used. Its
 * state is static, so a test calls reset before it relies on the counters.
 */
#include "controls/Redraw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace tolvar;

namespace {

// A basic suite offering only "PF AE App Suite" 6, with counters the test reads.
struct FakeApp {
    // Static because the suite calls are plain function pointers with no object to carry state.
    static inline int acquired = 0, released = 0, invalidated = 0;
    static inline PF_Err invalidateResult = PF_Err_NONE;
    static inline bool offerInvalidate = true;
    static inline PF_Rect lastRect{};

    static PF_Err invalidate(PF_ContextH, const PF_Rect* rect) {
        ++invalidated;
        lastRect = *rect;
        return invalidateResult;
    }
    static SPErr acquire(const char* name, A_long version, const void** suite) {
        static PFAppSuite6 app{};
        // Filled in on each acquire, so a change to offerInvalidate takes effect although app
        // itself lives on between calls.
        app.PF_InvalidateRect = offerInvalidate ? invalidate : nullptr;
        // A refusal returns nonzero and is not counted, so acquired and released can be compared
        // directly.
        if (std::string(name) != kPF_AppSuite || version != 6) return 1;
        ++acquired;
        *suite = &app;
        return 0;
    }
    static SPErr release(const char*, A_long) {
        ++released;
        return 0;
    }
    static void reset() {
        acquired = released = invalidated = 0;
        invalidateResult = PF_Err_NONE;
        offerInvalidate = true;
    }
};

}  // namespace

TEST(Redraw, MarksTheEventAndAsksForARedrawOfTheCurrentFrame) {
    FakeApp::reset();
    SPBasicSuite basic{FakeApp::acquire, FakeApp::release};
    PF_OutData out{};
    PF_EventExtra event{};
    int context = 0;
    // Any address will do: the fake ignores the context, and only null has a meaning to the code
    // under test.
    event.contextH = &context;
    event.current_frame = PF_Rect{1, 2, 300, 400};

    invalidateCustomUI(&basic, &out, &event);
    EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT | PF_EO_UPDATE_NOW);
    EXPECT_EQ(out.out_flags, PF_OutFlag_REFRESH_UI);
    EXPECT_EQ(FakeApp::invalidated, 1);
    // The rectangle runs left, top, right, bottom, so 300 shows that current_frame was the one
    // passed on.
    EXPECT_EQ(FakeApp::lastRect.right, 300);
    EXPECT_EQ(FakeApp::acquired, 1);
    EXPECT_EQ(FakeApp::released, 1);
}

TEST(Redraw, WithoutAWorkingInvalidateOnlyTheFlagsAreSet) {
    SPBasicSuite basic{FakeApp::acquire, FakeApp::release};
    int context = 0;
    const std::pair<const char*, std::function<void(PF_EventExtra&)>> cases[] = {
        {"no context", [](PF_EventExtra& e) { e.contextH = nullptr; }},
        {"invalidate fails", [](PF_EventExtra&) { FakeApp::invalidateResult = 1; }},
        {"no invalidate", [](PF_EventExtra&) { FakeApp::offerInvalidate = false; }},
    };
    for (const auto& [why, arrange] : cases) {
        FakeApp::reset();
        PF_OutData out{};
        PF_EventExtra event{};
        event.contextH = &context;
        // Runs after reset, which would otherwise undo the failure the case has just arranged.
        arrange(event);
        invalidateCustomUI(&basic, &out, &event);
        // Equality, not a bit test: it also proves that PF_EO_UPDATE_NOW is absent.
        EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT) << why;
        EXPECT_EQ(out.out_flags, PF_OutFlag_REFRESH_UI) << why;
        // An acquired suite must be given back on the failing paths too.
        EXPECT_EQ(FakeApp::acquired, FakeApp::released) << why;
    }
    PF_OutData out{};
    PF_EventExtra event{};
    invalidateCustomUI(nullptr, &out, &event);
    EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT);
}
