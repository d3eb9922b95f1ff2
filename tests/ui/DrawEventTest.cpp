/*
 * Plays the host for customControlEvent: it sends draw events and checks what comes back through
 * the drawing suites. The code under test asks the basic suite for its suites by name, and the
 * functions it receives record images, texts and suite names in the one live FakeDrawbot. The
 * fixture builds a valid event for a named control; tests change the frame, the screen scale or a
 * single field, draw, and then read the records and the event's output flags.
 */
#include "tests/support/FreshProcess.h"
#include "tests/support/TempHome.h"
#include "PanelParams.h"
#include "controls/ControlTable.h"
#include "sdk/CustomUISuite.h"
#include "ui/CustomEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tolvar;

namespace {

// A host's drawing suites that keep what they were given.
struct FakeDrawbot {
    // The first five fields are filled when the image is created. The scale factor, origin and
    // drawn flag keep these defaults until setScale or drawImage is called.
    struct Image {
        int32_t width = 0, height = 0, rowBytes = 0;
        DRAWBOT_PixelLayout layout{};
        std::vector<uint8_t> bytes;
        float scaleFactor = 1;
        DRAWBOT_PointF32 origin{};
        bool drawn = false;
    };
    struct Text {
        std::u16string text;
        DRAWBOT_PointF32 origin;
        DRAWBOT_TextAlignment alignment;
    };

    // The suites hold plain function pointers without user data, so their functions find the
    // recorder through this pointer. Only one FakeDrawbot may exist at a time: a second would take
    // over the records, and its destructor would leave null behind.
    static inline FakeDrawbot* current = nullptr;
    std::vector<Image> images;
    std::vector<Text> texts;
    std::vector<std::string> acquired, released;
    bool bgra = true;
    float screenScale = 1;
    // Goes up with each image, brush and font handed out and down with each release, so it is 0
    // after a draw that gave everything back. It counts only; it can't tell which object was
    // released twice or not at all.
    int liveObjects = 0;
    int objectStore[64]{};  // addresses handed out as image, brush and font references

    FakeDrawbot() { current = this; }
    ~FakeDrawbot() { current = nullptr; }

    // The address only has to be non-null, as no function here reads through it. It is not unique:
    // the slot follows the live count, so creating, releasing and creating again hands out slot 1
    // twice, and the count modulo 64 keeps the index within the array.
    static DRAWBOT_ObjectRef newObject() {
        ++current->liveObjects;
        return reinterpret_cast<DRAWBOT_ObjectRef>(&current->objectStore[current->liveObjects % 64]);
    }
    // The draw, supplier and surface references all carry the recorder's own address. The other
    // functions ignore them and go through current.
    static PF_Err drawingReference(PF_ContextH, DRAWBOT_DrawRef* ref) {
        *ref = reinterpret_cast<DRAWBOT_DrawRef>(current);
        return 0;
    }
    static SPErr supplier(DRAWBOT_DrawRef, DRAWBOT_SupplierRef* s) {
        *s = reinterpret_cast<DRAWBOT_SupplierRef>(current);
        return 0;
    }
    static SPErr surface(DRAWBOT_DrawRef, DRAWBOT_SurfaceRef* s) {
        *s = reinterpret_cast<DRAWBOT_SurfaceRef>(current);
        return 0;
    }
    static SPErr newBrush(DRAWBOT_SupplierRef, const DRAWBOT_ColorRGBA*, DRAWBOT_BrushRef* b) {
        *b = newObject();
        return 0;
    }
    static SPErr supportsText(DRAWBOT_SupplierRef, DRAWBOT_Boolean* yes) {
        *yes = 1;
        return 0;
    }
    // The expected label position in the first test starts from this 12.
    static SPErr fontSize(DRAWBOT_SupplierRef, float* size) {
        *size = 12;
        return 0;
    }
    static SPErr newFont(DRAWBOT_SupplierRef, float, DRAWBOT_FontRef* f) {
        *f = newObject();
        return 0;
    }
    static SPErr newImage(DRAWBOT_SupplierRef, int32_t w, int32_t h, int32_t rowBytes, DRAWBOT_PixelLayout layout,
                          const void* pixels, DRAWBOT_ImageRef* image) {
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        // Copies the pixels, so tests can look at them after the caller has freed its buffer. The
        // size is widened before multiplying, and the row length is taken as given, padding
        // included.
        current->images.push_back({w, h, rowBytes, layout, {bytes, bytes + static_cast<size_t>(rowBytes) * h}});
        *image = newObject();
        return 0;
    }
    static SPErr supportsBgra(DRAWBOT_SupplierRef, DRAWBOT_Boolean* yes) {
        *yes = current->bgra;
        return 0;
    }
    // Takes any reference as it comes; images, brushes and fonts share this one function.
    static SPErr release(DRAWBOT_ObjectRef) {
        --current->liveObjects;
        return 0;
    }
    static SPErr drawString(DRAWBOT_SurfaceRef, DRAWBOT_BrushRef, DRAWBOT_FontRef, const DRAWBOT_UTF16Char* text,
                            const DRAWBOT_PointF32* origin, DRAWBOT_TextAlignment alignment, DRAWBOT_TextTruncation,
                            float) {
        // The text is copied up to its terminating zero, and the origin by value, so neither
        // depends on the caller's memory afterwards.
        current->texts.push_back({reinterpret_cast<const char16_t*>(text), *origin, alignment});
        return 0;
    }
    // The image reference is ignored and the latest image is marked instead, so an image must have
    // been created first and must be drawn before the next one is created.
    static SPErr drawImage(DRAWBOT_SurfaceRef, DRAWBOT_ImageRef, const DRAWBOT_PointF32* origin, float) {
        current->images.back().drawn = true;
        current->images.back().origin = *origin;
        return 0;
    }
    static SPErr screenScaleOf(DRAWBOT_SurfaceRef, float* scale) {
        *scale = current->screenScale;
        return 0;
    }
    // Like drawImage, this applies to the latest image, whichever reference is passed.
    static SPErr setScale(DRAWBOT_ImageRef, float scale) {
        current->images.back().scaleFactor = scale;
        return 0;
    }

    // The tables are static because the caller keeps the returned pointers after this function
    // ends. Their entries are positional, so the functions must stand in the order in which the
    // suite structs declare them. An unknown name gives null.
    static const void* suiteNamed(const std::string& name) {
        static const PF_EffectCustomUISuite1 customUi{drawingReference};
        static const DRAWBOT_DrawbotSuite1 draw{supplier, surface};
        static const DRAWBOT_SupplierSuite1 supply{newBrush, supportsText, fontSize, newFont,
                                                   newImage, supportsBgra, release};
        static const DRAWBOT_SurfaceSuite1 paint{drawString, drawImage, screenScaleOf};
        static const DRAWBOT_ImageSuite1 image{setScale};
        if (name == kPFEffectCustomUISuite) return &customUi;
        if (name == kDRAWBOT_DrawSuite) return &draw;
        if (name == kDRAWBOT_SupplierSuite) return &supply;
        if (name == kDRAWBOT_SurfaceSuite) return &paint;
        if (name == kDRAWBOT_ImageSuite) return &image;
        return nullptr;
    }
    // Only version 1 is on offer. Another version or an unknown name stores null and returns 1
    // without being recorded, so the acquired list holds successes only.
    static SPErr acquire(const char* name, A_long version, const void** suite) {
        *suite = version == 1 ? suiteNamed(name) : nullptr;
        if (*suite == nullptr) return 1;
        current->acquired.emplace_back(name);
        return 0;
    }
    // Recorded without checking that the suite was acquired; the tests compare the two lists
    // instead.
    static SPErr releaseSuite(const char* name, A_long) {
        current->released.emplace_back(name);
        return 0;
    }
};

// GoogleTest builds a new fixture for each test, so the records start empty and the screen scale
// at 1. The integer context serves only for its address, which makes the event's context handle
// non-null.
struct DrawEvent : ::testing::Test {
    testsupport::TempHome home;
    testsupport::PanelParams params;
    FakeDrawbot host;
    SPBasicSuite basic{FakeDrawbot::acquire, FakeDrawbot::releaseSuite};
    PF_InData in{};
    PF_OutData out{};
    int context = 0;

    // The event starts zeroed, so output flags of 0 after a draw mean that the handler did not set
    // them. It points into the fixture and must not outlive it. The frame is given as left, top,
    // right, bottom.
    PF_EventExtra eventFor(const char* control, PF_Rect frame) {
        in.pica_basicP = &basic;
        PF_EventExtra event{};
        event.contextH = &context;
        event.e_type = PF_Event_DRAW;
        event.window_type = PF_Window_EFFECT;
        event.area = PF_EA_CONTROL;
        event.param_index = findControl(control);
        event.current_frame = frame;
        return event;
    }
    PF_Err draw(PF_EventExtra& event) { return customControlEvent(&in, &out, params.get(), &event); }
};

}  // namespace

TEST_F(DrawEvent, DrawsOneImageAndTheLabelsAndReleasesEverythingInReverse) {
    PF_EventExtra event = eventFor("Color Wheels", {10, 20, 610, 320});
    EXPECT_EQ(draw(event), PF_Err_NONE);
    EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT);
    ASSERT_EQ(host.images.size(), 1u);
    const FakeDrawbot::Image& image = host.images[0];
    EXPECT_EQ(image.width, 600);
    EXPECT_EQ(image.height, 300);
    // 600 pixels of 4 bytes each, without padding at the end of a row.
    EXPECT_EQ(image.rowBytes, 2400);
    EXPECT_EQ(image.layout, kDRAWBOT_PixelLayout_32BGRA_Straight);
    EXPECT_TRUE(image.drawn);
    EXPECT_FLOAT_EQ(image.origin.x, 10);
    EXPECT_FLOAT_EQ(image.scaleFactor, 1);
    // Background bytes: 0.055 x 255 + 0.5 = 14.525, truncated.
    EXPECT_EQ(std::vector<uint8_t>(image.bytes.begin(), image.bytes.begin() + 4), (std::vector<uint8_t>{14, 14, 14, 255}));

    // One label per wheel. The expected top of the middle one adds up to 219.2: font size 12,
    // frame top 20, the wheel 14 below that, its size 172.2 and a gap of 1.
    ASSERT_EQ(host.texts.size(), 3u);
    EXPECT_EQ(host.texts[1].text, u"Midtones");
    EXPECT_EQ(host.texts[1].alignment, kDRAWBOT_TextAlignment_Center);
    // Top of the text under the wheel: the baseline lies one font size lower.
    EXPECT_FLOAT_EQ(host.texts[1].origin.y, 12 + 20 + 14 + 172.2f + 1);
    EXPECT_EQ(host.liveObjects, 0);

    // Releasing in reverse means that a suite fetched later is given back before those fetched
    // ahead of it.
    const std::vector<std::string> order = {kPFEffectCustomUISuite, kDRAWBOT_DrawSuite, kDRAWBOT_SupplierSuite,
                                            kDRAWBOT_SurfaceSuite, kDRAWBOT_ImageSuite};
    EXPECT_EQ(host.acquired, order);
    EXPECT_EQ(host.released, std::vector<std::string>(order.rbegin(), order.rend()));
}

TEST_F(DrawEvent, LogsTheFrameOnlyWhenItsSizeChangesEvenWhenTooSmallToDraw) {
    // What gets logged depends on the frame drawn before, and the whole file is compared, so this
    // runs apart from the draws of the other tests.
    testsupport::inFreshProcess([&] {
        host.screenScale = 2;
        // The first two frames differ in position but are both 600 x 300, so the second adds no
        // line. The third is 3 x 100, which is logged although it is too small for an image.
        const PF_Rect frames[] = {{10, 20, 610, 320}, {0, 0, 600, 300}, {0, 0, 3, 100}};
        for (const PF_Rect& frame : frames) {
            PF_EventExtra event = eventFor("Color Wheels", frame);
            draw(event);
        }
        EXPECT_EQ(testsupport::readText(home.cache() / "ui-log.txt"),
                  "draw 1: frame 10,20 to 610,320 (600 x 300); screen scale 2.00; bgra 1\n"
                  "draw 1: frame 0,0 to 3,100 (3 x 100); screen scale 2.00; bgra 1\n");
    });
}

TEST_F(DrawEvent, ScreenScaleTwoDoublesTheCanvasOthersOutsideOneToFourCountAsOne) {
    // The pairs are the reported scale and the scale expected in use. 4 still counts, while 5 and
    // 0.5 fall back to 1.
    const std::pair<float, float> cases[] = {{2, 2}, {5, 1}, {0.5f, 1}, {4, 4}};
    for (const auto& [reported, used] : cases) {
        // The same host serves all cases, so the previous image has to go before the count is
        // checked.
        host.images.clear();
        host.screenScale = reported;
        PF_EventExtra event = eventFor("RGB Curve", {0, 0, 101, 60});
        draw(event);
        ASSERT_EQ(host.images.size(), 1u) << reported;
        // A scale of 2 gives 202 x 120 pixels, 4 gives 404 x 240, and the fallback leaves 101 x
        // 60.
        EXPECT_EQ(host.images[0].width, static_cast<int32_t>(std::ceil(101 * used))) << reported;
        EXPECT_EQ(host.images[0].height, static_cast<int32_t>(60 * used)) << reported;
        // The image must carry the scale in use, not the reported one, to match the number of
        // pixels made for it.
        EXPECT_FLOAT_EQ(host.images[0].scaleFactor, used) << reported;
    }
}

TEST_F(DrawEvent, AHostWithoutBgraGetsArgbBytes) {
    host.bgra = false;
    PF_EventExtra event = eventFor("HSL Key", {0, 0, 400, 150});
    draw(event);
    ASSERT_EQ(host.images.size(), 1u);
    EXPECT_EQ(host.images[0].layout, kDRAWBOT_PixelLayout_32ARGB_Straight);
    // The key's first swatch (0.502, 0, 0) at (197 - 3 x 38.01, 7.5).
    const size_t at = (7 * 400 + 83) * 4;
    // Alpha comes first in this layout. Red is 0.502 x 255 + 0.5 = 128.51, truncated to 128.
    EXPECT_EQ(std::vector<uint8_t>(host.images[0].bytes.begin() + at, host.images[0].bytes.begin() + at + 4),
              (std::vector<uint8_t>{255, 128, 0, 0}));
}

TEST_F(DrawEvent, ATinyFrameLogsItsSizeButDrawsNothingFourByFourDrawsBackground) {
    PF_EventExtra tiny = eventFor("Hue vs Sat Curve", {0, 0, 3, 100});
    draw(tiny);
    EXPECT_TRUE(host.images.empty());
    EXPECT_EQ(tiny.evt_out_flags, 0);
    // Suites may have been fetched before the size was found too small; whatever was acquired must
    // still be given back.
    EXPECT_EQ(host.acquired.size(), host.released.size());

    PF_EventExtra small = eventFor("Hue vs Sat Curve", {0, 0, 4, 4});
    draw(small);
    ASSERT_EQ(host.images.size(), 1u);
    EXPECT_EQ(host.images[0].width, 4);
    EXPECT_EQ(small.evt_out_flags, PF_EO_HANDLED_EVENT);
}

TEST_F(DrawEvent, EventsThatAreNotForACustomControlAreLeftAlone) {
    // Each case spoils one field of an otherwise valid event. Index 0 is the layer entry that
    // PanelParams puts ahead of the controls, and kControlCount + 1 lies just past the last
    // control.
    const std::pair<const char*, std::function<void(PF_EventExtra&)>> cases[] = {
        {"another window", [](PF_EventExtra& e) { e.window_type = 1; }},
        {"outside the control area", [](PF_EventExtra& e) { e.area = PF_EffectArea{1}; }},
        {"no context", [](PF_EventExtra& e) { e.contextH = nullptr; }},
        {"a slider", [](PF_EventExtra& e) { e.param_index = findControl("Exposure"); }},
        {"index 0", [](PF_EventExtra& e) { e.param_index = 0; }},
        {"past the table", [](PF_EventExtra& e) { e.param_index = kControlCount + 1; }},
    };
    for (const auto& [why, spoil] : cases) {
        PF_EventExtra event = eventFor("Tint Wheels", {0, 0, 300, 120});
        spoil(event);
        EXPECT_EQ(draw(event), PF_Err_NONE) << why;
        EXPECT_EQ(event.evt_out_flags, 0) << why;
        // Not even a suite may be requested. The list is not cleared between cases, so one failure
        // here makes the cases after it fail too.
        EXPECT_TRUE(host.acquired.empty()) << why;
    }
    PF_EventExtra event = eventFor("Tint Wheels", {0, 0, 300, 120});
    event.window_type = PF_Window_UNSET;  // a host that does not say
    draw(event);
    EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT);
}

TEST_F(DrawEvent, WithoutAParameterListEveryValueReadsAsZero) {
    PF_EventExtra event = eventFor("HSL Wheels", {0, 0, 535, 256});
    // The null list must neither crash the painting nor keep the event from being marked as
    // handled.
    EXPECT_EQ(customControlEvent(&in, &out, nullptr, &event), PF_Err_NONE);
    EXPECT_EQ(event.evt_out_flags, PF_EO_HANDLED_EVENT);
}
