/*
 * Sends made-up host events to customControlEvent and checks what each gesture does to the
 * parameters, the event's reply and the process-wide drag state. The Clicks fixture builds events
 * in send(), which click() and drag() wrap; a drag has an effect only after a click has stored
 * what is held, so tests send them in that order. Many positions come from the layout functions;
 * those of drawn curve points come from the pixels that change when the editor is painted. A fake
 * suite counts acquire and release calls, and teardown requires them to match.
 */
#include "PanelParams.h"
#include "ui/CurveEditors.h"
#include "ui/CustomEvent.h"
#include "controls/ControlEditing.h"
#include "ui/Highlights.h"
#include "ui/KeyBars.h"
#include "ui/PaintControl.h"
#include "ui/Palette.h"
#include "ui/Wheels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

using namespace tolvar;

namespace {

// A host offering "PF AE App Suite" 6, counting what the gestures ask of it.
struct FakeApp {
    // Suite calls are plain function pointers with no place for an object, so the counts are
    // static; SetUp() zeroes them because they outlive a test.
    static inline int acquired = 0, released = 0, invalidated = 0;
    static PF_Err invalidate(PF_ContextH, const PF_Rect*) {
        ++invalidated;
        return PF_Err_NONE;
    }
    static SPErr acquire(const char* name, A_long version, const void** suite) {
        static const PFAppSuite6 app{invalidate};
        // A refused request is not counted, while release() counts each call, so releasing a suite
        // that was never granted also upsets the balance.
        if (std::string(name) != kPF_AppSuite || version != 6) return 1;
        ++acquired;
        *suite = &app;
        return 0;
    }
    static SPErr release(const char*, A_long) {
        ++released;
        return 0;
    }
};

// The order is left, top, right, bottom; with the corner at (0, 0) the last two equal the width
// and height.
constexpr PF_Rect kWheelsFrame{0, 0, 600, 300};  // colour wheels of size 172.2
constexpr PF_Rect kKeyFrame{0, 0, 400, 150};     // bars from 60 to 340, rows at 49, 95, 141
constexpr PF_Rect kCurveFrame{0, 0, 400, 231};   // graph 370 x 215 (RGB: 370 x 244 from y 35 in 400 x 280)
constexpr PF_Rect kRgbFrame{0, 0, 400, 280};

struct Clicks : ::testing::Test {
    testsupport::PanelParams params;
    SPBasicSuite basic{FakeApp::acquire, FakeApp::release};
    PF_InData in{};
    PF_OutData out{};
    int context = 0;

    void SetUp() override {
        in.pica_basicP = &basic;
        FakeApp::acquired = FakeApp::released = FakeApp::invalidated = 0;
        // These selections live outside the fixture, so a drag left open by one test could reach
        // the next. -1 means nothing is held or chosen, whereas channel 0 is a real channel.
        activeWheel().store(-1);
        selectedCurveChannel().store(0);
        draggedCurveKind().store(-1);
        draggedPointIndex().store(-1);
        selectedKeyPreset().store(-1);
    }
    void TearDown() override { EXPECT_EQ(FakeApp::acquired, FakeApp::released) << "suites balanced"; }

    PF_EventExtra send(PF_EventType type, const char* control, PF_Rect frame, double x, double y, int clicks,
                       A_long modifiers, bool last) {
        PF_EventExtra event{};
        event.contextH = &context;
        event.e_type = type;
        event.window_type = PF_Window_EFFECT;
        event.area = PF_EA_CONTROL;
        event.param_index = findControl(control);
        event.current_frame = frame;
        // Host coordinates are whole numbers, so a position may be off by half a unit. On a wheel
        // of radius 86.1 that is about 0.006, hence the tolerance of 0.01 on wheel values.
        event.screen_point = {static_cast<A_long>(std::lround(x)), static_cast<A_long>(std::lround(y))};
        event.num_clicks = clicks;
        event.modifiers = modifiers;
        event.last_time = last;
        // A miss is no error: it returns PF_Err_NONE as well, and evt_out_flags tells the two
        // apart.
        EXPECT_EQ(customControlEvent(&in, &out, params.get(), &event), PF_Err_NONE);
        return event;
    }
    PF_EventExtra click(const char* control, PF_Rect frame, double x, double y, int clicks = 1, A_long modifiers = 0) {
        return send(PF_Event_DO_CLICK, control, frame, x, y, clicks, modifiers, false);
    }
    PF_EventExtra drag(const char* control, PF_Rect frame, double x, double y, bool last = false) {
        return send(PF_Event_DRAG, control, frame, x, y, 1, 0, last);
    }
    double value(const char* key) { return controlValue(params.get(), findControl(key)); }
    void set(const char* key, double v) { setControlValue(params.get(), findControl(key), v); }
};

bool handled(const PF_EventExtra& event) { return (event.evt_out_flags & PF_EO_HANDLED_EVENT) != 0; }

// Index 1 is also the number activeWheel() holds for this wheel. The frame must match
// kWheelsFrame, or clicks placed from this layout would land elsewhere.
WheelItem midtonesWheel() {
    return layoutWheels(CustomKind::ColorWheels, {0, 0, 600, 300}, false)[1];
}

}  // namespace

TEST_F(Clicks, AWheelsCentreRecentresAndActivatesIt) {
    set("Midtones Wheel X", 0.5);
    const WheelItem w = midtonesWheel();
    // A single click carries the marker to the cursor, so clicking the centre clears the 0.5 set
    // above; send_drag then asks the host for drag events.
    const PF_EventExtra event = click("Color Wheels", kWheelsFrame, w.x + w.size / 2, w.y + w.size / 2);
    EXPECT_TRUE(handled(event));
    EXPECT_EQ(event.send_drag, 1);
    EXPECT_EQ(activeWheel().load(), 1);
    EXPECT_NEAR(value("Midtones Wheel X"), 0, 0.01);
    EXPECT_NEAR(value("Midtones Wheel Y"), 0, 0.01);
    EXPECT_GE(FakeApp::invalidated, 1);
}

TEST_F(Clicks, JustPastTheRimMovesTheMarkerToItFurtherOutDoesNothing) {
    const WheelItem w = midtonesWheel();
    const double R = w.size / 2, cx = w.x + R, cy = w.y + R;
    // 1.03 R is outside the circle but within reach, so the offset is cut to length 1. The slight
    // angle left by rounding cy vanishes when Y is stored to three decimals, hence the exact -1
    // below.
    const PF_EventExtra near = click("Color Wheels", kWheelsFrame, cx + 1.03 * R, cy);
    EXPECT_TRUE(handled(near));
    EXPECT_DOUBLE_EQ(value("Midtones Wheel Y"), -1);  // right of the centre: Y falls
    EXPECT_NEAR(value("Midtones Wheel X"), 0, 0.01);

    set("Midtones Wheel Y", 0.25);
    // Cleared because the first click made the wheel active; otherwise the miss could not be seen
    // to leave it alone.
    activeWheel().store(-1);
    // The added unit keeps the cursor beyond 1.05 R after rounding: with R = 86.1 it is 91.4 from
    // the centre, against 90.4.
    const PF_EventExtra far = click("Color Wheels", kWheelsFrame, cx + 1.05 * R + 1, cy);
    EXPECT_FALSE(handled(far));
    EXPECT_EQ(far.send_drag, 0);
    EXPECT_DOUBLE_EQ(value("Midtones Wheel Y"), 0.25);
    EXPECT_EQ(activeWheel().load(), -1);
}

TEST_F(Clicks, DraggingFarOutsideKeepsTheMarkerOnTheRimAtTheCursorsAngle) {
    const WheelItem w = midtonesWheel();
    const double R = w.size / 2, cx = w.x + R, cy = w.y + R;
    click("Color Wheels", kWheelsFrame, cx, cy);
    // The offset is about 566 units long and is scaled back to the unit circle: 400 / 566 = 0.707
    // on each axis. Up raises X and left raises Y.
    drag("Color Wheels", kWheelsFrame, cx - 400, cy - 400);  // up and left, 45 degrees
    EXPECT_NEAR(value("Midtones Wheel X"), 0.707, 0.002);
    EXPECT_NEAR(value("Midtones Wheel Y"), 0.707, 0.002);
    // Three decimals always.
    EXPECT_DOUBLE_EQ(value("Midtones Wheel X"), std::round(value("Midtones Wheel X") * 1000) / 1000);
    // A drag for another kind of control does nothing.
    const PF_EventExtra other = drag("Tint Wheels", {0, 0, 535, 121}, 10, 10);
    EXPECT_FALSE(handled(other));
}

TEST_F(Clicks, DoubleClicksRecentreAWheelAndResetALevelWithoutADrag) {
    set("Shadows Wheel X", 0.3);
    set("Shadows Wheel Level", 0.4);
    const WheelItem shadows = layoutWheels(CustomKind::ColorWheels, {0, 0, 600, 300}, false)[0];
    // This spot is inside the circle but about 73 units off its centre, so the zeros below come
    // from the double click, not from the cursor's place.
    click("Color Wheels", kWheelsFrame, shadows.x + 30, shadows.y + 40, 2);
    EXPECT_DOUBLE_EQ(value("Shadows Wheel X"), 0);
    EXPECT_DOUBLE_EQ(value("Shadows Wheel Y"), 0);

    // The level control stands left of the wheel's square, so 13 units to the left misses the
    // wheel and hits the level.
    const PF_EventExtra level = click("Color Wheels", kWheelsFrame, shadows.x - 13, shadows.y + 20, 2);
    EXPECT_DOUBLE_EQ(value("Shadows Wheel Level"), 0);
    EXPECT_EQ(level.send_drag, 0);
    EXPECT_TRUE(handled(level));
    drag("Color Wheels", kWheelsFrame, shadows.x - 13, shadows.y + 100);
    EXPECT_DOUBLE_EQ(value("Shadows Wheel Level"), 0) << "no drag was started";
}

TEST_F(Clicks, ALevelDragFollowsTheCursorAndStopsAtMinusOne) {
    set("Midtones Wheel Level", 0.5);
    const WheelItem w = midtonesWheel();
    // Rounded first, so that the offset of 20 below is still 20 after send() rounds again.
    const double y = std::round(w.y + 50);
    const PF_EventExtra start = click("Color Wheels", kWheelsFrame, w.x - 13, y);
    EXPECT_EQ(start.send_drag, 1);
    drag("Color Wheels", kWheelsFrame, w.x - 13, y - 20);  // up 20 units: + 40 / 172.2
    EXPECT_DOUBLE_EQ(value("Midtones Wheel Level"), dec3(0.5 + 40 / 172.2));
    // The wheel's full height stands for a change of 2, so 172.2 units below the press would give
    // 0.5 - 2 = -1.5, which is held at -1.
    drag("Color Wheels", kWheelsFrame, w.x - 13, y + w.size, true);
    EXPECT_DOUBLE_EQ(value("Midtones Wheel Level"), -1);
}

TEST_F(Clicks, TheThreeWheelsSwitch) {
    // In a frame of this size, x 63 hits the on side of the switch and x 34 the off side.
    click("HSL Wheels", {0, 0, 535, 256}, 63, 8);
    EXPECT_EQ(value("HSL Three Wheels"), 1);
    click("HSL Wheels", {0, 0, 535, 256}, 34, 8);
    EXPECT_EQ(value("HSL Three Wheels"), 0);
}

TEST_F(Clicks, RgbPointsAreRemovedWithCommandExceptTheEndsAndADoubleClickResets) {
    // SetUp() selected channel 0, so the clicks below act on these points.
    writeRgbCurvePoints(params.get(), 0, {{0, 0}, {0.5, 0.25}, {1, 1}});
    const CurveGraph g = curveGraph(CustomKind::RgbCurve, {0, 0, 400, 280});
    const auto at = [&g](double u, double v) { return g.at(u, v); };
    // An end point refuses removal and leaves the event unhandled, so the count is still 3 after
    // both ends are tried.
    const PF_EventExtra first = click("RGB Curve", kRgbFrame, at(0, 0).x, at(0, 0).y, 1, 0x100);
    EXPECT_FALSE(handled(first));
    click("RGB Curve", kRgbFrame, at(1, 1).x, at(1, 1).y, 1, 0x100);
    EXPECT_EQ(readRgbCurvePoints(params.get(), 0).size(), 3u);
    const PF_EventExtra inner = click("RGB Curve", kRgbFrame, at(0.5, 0.25).x, at(0.5, 0.25).y, 1, 0x100);
    EXPECT_TRUE(handled(inner));
    // The point under the cursor is gone, so there is nothing to drag.
    EXPECT_EQ(inner.send_drag, 0);
    EXPECT_EQ(readRgbCurvePoints(params.get(), 0).size(), 2u);

    writeRgbCurvePoints(params.get(), 2, {{0, 0.1}, {0.3, 0.6}, {0.7, 0.2}, {1, 0.9}});
    // The reset acts on the selected channel, so channel 2 must be chosen first; otherwise these
    // four points would stay.
    click("RGB Curve", kRgbFrame, channelButtonX({0, 0, 400, 280}, 2), channelButtonY({0, 0, 400, 280}));
    EXPECT_EQ(selectedCurveChannel().load(), 2);
    click("RGB Curve", kRgbFrame, 100, 100, 2);
    const CurvePoints reset = readRgbCurvePoints(params.get(), 2);
    ASSERT_EQ(reset.size(), 2u);
    EXPECT_EQ(reset[0].y, 0);
    EXPECT_EQ(reset[1].x, 1);
}

TEST_F(Clicks, HueCurveInsertionIsRefusedAtSixteenPointsAndNextToAPoint) {
    CurvePoints full;
    for (int k = 0; k < 16; ++k) full.push_back({k / 16.0, 0.5});
    writeHueCurvePoints(params.get(), 0, full);
    // u = 0.53 is at least 0.03 from the points at 0.5 and 0.5625 and far above them, so the
    // refusal comes from the limit of 16, not from closeness.
    const PF_EventExtra refused = click("Hue vs Sat Curve", kCurveFrame, 370 * 0.53, 20);
    EXPECT_FALSE(handled(refused));
    EXPECT_EQ(readHueCurvePoints(params.get(), 0).size(), 16u);

    writeHueCurvePoints(params.get(), 1, {{0.4005, 0.5}});
    // 148 / 370 = 0.4 is 0.0005 from the point: too close to insert beside it, yet too far in
    // height to grab it.
    const PF_EventExtra close = click("Hue vs Hue Curve", kCurveFrame, 148, 20);  // u = 0.4, far above the point
    EXPECT_FALSE(handled(close));
    EXPECT_EQ(readHueCurvePoints(params.get(), 1).size(), 1u);

    // Elsewhere a click adds a point, keeps the list sorted and starts dragging it.
    const PF_EventExtra added = click("Hue vs Hue Curve", kCurveFrame, 37, 20);
    EXPECT_EQ(added.send_drag, 1);
    // The new point at 37 / 370 = 0.1 sorts before the one at 0.4005, so the drag index must be
    // its place after sorting, 0, not the end of the list.
    const CurvePoints points = readHueCurvePoints(params.get(), 1);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0].x, 0.1, 1e-4);
    EXPECT_EQ(draggedCurveKind().load(), static_cast<int32_t>(CustomKind::HueVsHueCurve));
    EXPECT_EQ(draggedPointIndex().load(), 0);
}

TEST_F(Clicks, ADraggedPointStopsJustBeforeItsNeighbour) {
    writeHueCurvePoints(params.get(), 3, {{0.2, 0.5}, {0.6, 0.5}});
    const CurveGraph g = curveGraph(CustomKind::LumaVsSatCurve, {0, 0, 400, 231});
    const PanelPoint p = g.at(0.2, 0.5);
    // A press 2 units right of the point still grabs it, and those 2 units are taken off later
    // cursor positions.
    const PF_EventExtra grab = click("Luma vs Sat Curve", kCurveFrame, p.x + 2, p.y);
    EXPECT_EQ(grab.send_drag, 1);
    EXPECT_EQ(draggedPointIndex().load(), 0);
    // (300 - 2) / 370 = 0.805 would pass the neighbour at 0.6; points must stay in order, so x
    // stops 0.001 short of it.
    drag("Luma vs Sat Curve", kCurveFrame, 300, p.y);
    EXPECT_NEAR(readHueCurvePoints(params.get(), 3)[0].x, 0.599, 1e-9);
    // The grab offset holds: the point stays where it was relative to the cursor.
    drag("Luma vs Sat Curve", kCurveFrame, p.x + 2 + 37, p.y, true);
    // Worked out from the cursor, not from the place where the point was stopped: 74 + 37 = 111,
    // and 111 / 370 = 0.3. The last drag then clears the index.
    EXPECT_NEAR(readHueCurvePoints(params.get(), 3)[0].x, 0.3, 1e-4);
    EXPECT_EQ(draggedPointIndex().load(), -1);
}

namespace {

// Where a point is drawn, found from the picture alone: the pixels that change when it is shown as dragged.
PanelPoint drawnPoint(PF_ParamDef* const* params, CustomKind kind, PanelFrame frame, int point) {
    // The painter reads the shared drag state, so it is set just before painting. The index goes
    // back to -1 afterwards, or the click that follows would begin with a point held.
    const auto paint = [&](int dragged) {
        draggedCurveKind().store(static_cast<int32_t>(kind));
        draggedPointIndex().store(dragged);
        Canvas canvas(static_cast<int32_t>(frame.width), static_cast<int32_t>(frame.height), 1, frame.left,
                      frame.top, palette::kBackground);
        TextItems texts;
        paintCustomControl(canvas, kind, frame, params, texts);
        draggedPointIndex().store(-1);
        return canvas;
    };
    const Canvas plain = paint(-1), marked = paint(point);
    double sumX = 0, sumY = 0;
    int count = 0;
    for (int32_t j = 0; j < plain.height(); ++j) {
        for (int32_t i = 0; i < plain.width(); ++i) {
            const Rgb a = plain.pixel(i, j), b = marked.pixel(i, j);
            // Differences under 0.01 over the three channels together count as noise, which would
            // pull the average away from the point.
            if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.01f) continue;
            // Pixel centres lie at + 0.5, and their mean is the middle of the changed patch. At
            // scale 1 a pixel is one unit, so adding the frame's corner gives panel coordinates.
            sumX += i + 0.5;
            sumY += j + 0.5;
            ++count;
        }
    }
    EXPECT_GT(count, 0) << "point " << point << " shows no highlight";
    // EXPECT_GT does not leave the function, so the divisor is kept at 1 or more for when nothing
    // changed.
    return {static_cast<float>(frame.left + sumX / std::max(count, 1)),
            static_cast<float>(frame.top + sumY / std::max(count, 1))};
}

}  // namespace

// A click where the painter drew a point grabs that very point, in every kind of curve editor, in a frame away
// from the panel's corner.
TEST_F(Clicks, AClickOnADrawnPointGrabsThatPoint) {
    const CurvePoints hue = {{0.2, 0.3}, {0.5, 0.8}, {0.8, 0.4}};
    const CurvePoints rgb = {{0, 0}, {0.25, 0.7}, {0.5, 0.3}, {0.75, 0.8}, {1, 1}};
    const std::pair<const char*, CustomKind> editors[] = {
        {"RGB Curve", CustomKind::RgbCurve},           {"Hue vs Sat Curve", CustomKind::HueVsSatCurve},
        {"Hue vs Hue Curve", CustomKind::HueVsHueCurve}, {"Hue vs Luma Curve", CustomKind::HueVsLumaCurve},
        {"Luma vs Sat Curve", CustomKind::LumaVsSatCurve}, {"Sat vs Sat Curve", CustomKind::SatVsSatCurve},
    };
    for (const auto& [control, kind] : editors) {
        const bool isRgb = kind == CustomKind::RgbCurve;
        // The other curves are stored by number, counted from HueVsSatCurve in the order of the
        // enum, so LumaVsSatCurve gives 3.
        const int curve = static_cast<int>(kind) - static_cast<int>(CustomKind::HueVsSatCurve);
        // The event takes right and bottom edges, the painter width and height: 30 + 400 = 430 and
        // 50 + 231 = 281.
        const PF_Rect rect{30, 50, 430, isRgb ? 330 : 281};
        const PanelFrame frame{30, 50, 400, isRgb ? 280.0f : 231.0f};
        const auto points = [&] {
            return isRgb ? readRgbCurvePoints(params.get(), 1) : readHueCurvePoints(params.get(), curve);
        };
        selectedCurveChannel().store(1);  // Red
        if (isRgb) writeRgbCurvePoints(params.get(), 1, rgb);
        else writeHueCurvePoints(params.get(), curve, hue);
        const CurvePoints before = points();
        // The RGB curve's end points are squares that never show as dragged: its inner points are tried.
        for (int k = isRgb ? 1 : 0; k < (isRgb ? 4 : 3); ++k) {
            const PanelPoint at = drawnPoint(params.get(), kind, frame, k);
            const PF_EventExtra grab = click(control, rect, at.x, at.y);
            EXPECT_EQ(grab.send_drag, 1) << control << " point " << k;
            EXPECT_EQ(draggedCurveKind().load(), static_cast<int32_t>(kind)) << control;
            EXPECT_EQ(draggedPointIndex().load(), k) << control << " point " << k;
            EXPECT_EQ(points().size(), before.size()) << control << ": a point was added instead";
            draggedPointIndex().store(-1);
        }
    }
}

TEST_F(Clicks, AnOffKeyRowIgnoresClicksButItsOnBox) {
    setKeyOn(params.get(), KeySaturation, false);
    setKeyRange(params.get(), KeySaturation, 0.5, 0.2, 0);
    // x 200 is (200 - 60.5) / 279 = 0.5 along the bar, the centre of the range, where a row that
    // is on could be grabbed.
    const PF_EventExtra row = click("HSL Key", kKeyFrame, 200, 95 - 10);
    EXPECT_FALSE(handled(row));
    EXPECT_EQ(row.send_drag, 0);
    const PF_EventExtra box = click("HSL Key", kKeyFrame, 400 - 33, 95 - 11);
    EXPECT_TRUE(handled(box));
    EXPECT_TRUE(readKeyRange(params.get(), KeySaturation).on);
}

// The On box is drawn at columns 360..374 and rows 77..91 of the saturation row; clicks reach 2 units past it.
TEST_F(Clicks, AnOnBoxTakesClicksWhereItIsDrawnAndJustAroundIt) {
    const KeyBarsGeometry geometry = keyBarsGeometry({0, 0, 400, 150});
    const PanelFrame box = geometry.onBox(KeySaturation);
    EXPECT_EQ((std::array{box.left, box.top, box.width, box.height}), (std::array{360.0f, 77.0f, 14.0f, 14.0f}));
    // Each side is tried 2 units out, which still counts, and 3 units out, which does not: the
    // right edge is 374, so 376 hits and 377 misses.
    const std::pair<std::pair<double, double>, bool> cases[] = {
        {{358, 84}, true},  {{376, 84}, true},  {{367, 75}, true},  {{367, 93}, true},
        {{357, 84}, false}, {{377, 84}, false}, {{367, 74}, false}, {{367, 94}, false},
    };
    for (const auto& [at, toggles] : cases) {
        // Switched off before each case, so the flag read afterwards shows the effect of this
        // click alone.
        setKeyOn(params.get(), KeySaturation, false);
        click("HSL Key", kKeyFrame, at.first, at.second);
        EXPECT_EQ(readKeyRange(params.get(), KeySaturation).on, toggles) << at.first << ", " << at.second;
    }
}

TEST_F(Clicks, DoubleClickCollapsesARowAndDragsMoveTheRange) {
    setKeyOn(params.get(), KeyLuma, true);
    setKeyRange(params.get(), KeyLuma, 0.4, 0.2, 0.1);
    // The middle of the row's height, inside the range: the whole range moves.
    const PF_EventExtra grab = click("HSL Key", kKeyFrame, 60.5 + 0.4 * 279, 141 - 31 + 20);
    EXPECT_EQ(grab.send_drag, 1);
    // 28 units are 28 / 279 = 0.1 of the bar, so the centre goes from 0.4 to 0.5 while the half
    // width stays.
    drag("HSL Key", kKeyFrame, 60.5 + 0.4 * 279 + 28, 141 - 31 + 20);
    EXPECT_NEAR(readKeyRange(params.get(), KeyLuma).centre, 0.5, 0.002);
    EXPECT_NEAR(readKeyRange(params.get(), KeyLuma).halfWidth, 0.2, 0.002);

    click("HSL Key", kKeyFrame, 200, 141, 2);
    const KeyRange collapsed = readKeyRange(params.get(), KeyLuma);
    EXPECT_DOUBLE_EQ(collapsed.centre, 0.5);
    EXPECT_DOUBLE_EQ(collapsed.halfWidth, 0);
    EXPECT_DOUBLE_EQ(collapsed.softness, 0);
}

TEST_F(Clicks, KeySwatchFourSelectsBlueWithAllRowsOn) {
    // One row is switched off first, so that the swatch can be seen to turn it on again.
    setKeyOn(params.get(), KeyHue, false);
    const KeyBarsGeometry g = keyBarsGeometry({0, 0, 400, 150});
    const PF_EventExtra event = click("HSL Key", kKeyFrame, g.swatchX(4), g.swatchY);
    EXPECT_TRUE(handled(event));
    const KeyRange hue = readKeyRange(params.get(), KeyHue);
    // The range's ends are stored to three decimals, so centre and half width read back within 0.001.
    EXPECT_NEAR(hue.centre, 0.659, 1e-3);
    EXPECT_NEAR(hue.halfWidth, 0.0805, 1e-3);
    // 0.049 already has three decimals, so storing it loses nothing, whereas the ends 0.659 -
    // 0.0805 = 0.5785 and 0.7395 each shift by 0.0005; hence the tighter tolerance here.
    EXPECT_NEAR(hue.softness, 0.049, 1e-4);
    for (int j = 0; j < kKeyChannelCount; ++j) EXPECT_TRUE(readKeyRange(params.get(), j).on) << j;
    EXPECT_EQ(selectedKeyPreset().load(), 4);
}

TEST_F(Clicks, MissesAndClicksOutsideTheControlAreaAreLeftUnhandled) {
    EXPECT_FALSE(handled(click("RGB Curve", kRgbFrame, 395, 270)));  // right of the graph
    EXPECT_FALSE(handled(click("HSL Key", kKeyFrame, 10, 140)));
    // Built by hand because send() fills in the control area. The point lies inside the frame, so
    // it is the area that marks the event as not meant for the control.
    PF_EventExtra event{};
    event.contextH = &context;
    event.e_type = PF_Event_DO_CLICK;
    event.window_type = PF_Window_EFFECT;
    event.area = PF_EffectArea{1};
    event.param_index = findControl("Color Wheels");
    event.current_frame = kWheelsFrame;
    event.screen_point = {300, 150};
    customControlEvent(&in, &out, params.get(), &event);
    EXPECT_FALSE(handled(event));
    // Holds for all three events: a miss asks for no redraw, so the suite is not even requested.
    EXPECT_EQ(FakeApp::acquired, 0);
}
