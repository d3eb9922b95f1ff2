/*
 * Lays out, paints and edits the colour wheels. The layout functions turn a control's kind and
 * frame into wheel items whose ids select their X, Y and Level controls; painter and mouse
 * handling use the same items, so both agree on where a wheel is. A click finds the wheel, records
 * it in the file's drag state and in activeWheel, and applies the mouse position at once; later
 * drags go through the same applyWheel. The axes are turned: the X control moves the marker up and
 * the Y control moves it to the left.
 */
#include "ui/Wheels.h"

#include "controls/ControlDescription.h"
#include "controls/ControlEditing.h"
#include "ui/Highlights.h"
#include "ui/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tolvar {

namespace {

// --- Layout ---------------------------------------------------------------------------------------------

constexpr float kLabelGap = 26;  // room under the tint wheels for their labels

// For a frame 300 by 120 at the origin the size is about 77 and the centres lie 124.4 apart, at x
// 82.3 and 206.7.
std::vector<WheelItem> layoutTintWheels(PanelFrame f) {
    const double W = f.width, H = f.height;
    const double centre = f.left + W / 2 - 5.5;
    // The minimum of 30 wins over the frame's height, so in a very low frame the wheels reach past
    // it.
    const double size = std::max(std::min(0.0769 * W + 53.9, H - kLabelGap), 30.0);
    const double gap = 0.3554 * W + 17.8;
    // The distance between centres is at least the size plus 24, which keeps 24 units free between
    // the rims.
    const double halfGap = std::max(gap, 24 + size) / 2;
    const double y = f.top + 5 + std::max((H - size - kLabelGap) / 2, 0.0);
    return {
        {3, static_cast<float>(centre - halfGap - size / 2), static_cast<float>(y), static_cast<float>(size), false,
         "Shadow Tint"},
        {4, static_cast<float>(centre + halfGap - size / 2), static_cast<float>(y), static_cast<float>(size), false,
         "Highlight Tint"},
    };
}

std::vector<WheelItem> layoutSingleHslWheel(PanelFrame f) {
    const double W = f.width, H = f.height;
    // The 40 units kept free are the 30 above the wheel, where the switch sits, and 10 below. A
    // frame 300 by 200 gives a size of 160.
    const double size = std::max(std::min(0.1804 * W + 119.5, H - 40), 30.0);
    return {{5, static_cast<float>(f.left + W / 2 + 2 - size / 2), f.top + 30, static_cast<float>(size), true, ""}};
}

// Shadows, midtones, highlights side by side; the middle wheel is raised by the drop.
std::vector<WheelItem> layoutThreeWheels(PanelFrame f, double topMargin, int firstId) {
    const double W = f.width, H = f.height;
    // Limited by height or by about a third of the width, whichever is less: 400 by 180 with a top
    // margin of 14 gives min(148, 108.8) = 108.8.
    const double size = std::max(std::min(H - topMargin - 18, 0.317 * W - 18), 30.0);
    const double step = 1.0625 * size + 18.25;
    // Centres the group in the spare width. When there is none, as at 400 wide, the first wheel
    // stays 15.5 from the left.
    const double x0 = f.left + 15.5 + std::max((W - (0.007 * W + 6) - (2 * step + 15.5 + size)) / 2, 0.0);
    // At most a third of the size, and only as far as leaves 25 units under the outer wheels: 32.2
    // in the 400 by 180 case.
    const double drop = std::max(std::min(H - topMargin - size - 25, 0.33 * size), 0.0);
    const double top = f.top + topMargin;
    const auto item = [&](int k, double y, const char* label) {
        return WheelItem{firstId + k, static_cast<float>(x0 + k * step), static_cast<float>(y),
                         static_cast<float>(size), true, label};
    };
    // Ids count up in this order, so the control table must list shadows, midtones and highlights
    // in the same sequence.
    return {item(0, top + drop, "Shadows"), item(1, top, "Midtones"), item(2, top + drop, "Highlights")};
}

// --- Controls -------------------------------------------------------------------------------------------

// By wheel id: the X, Y and Level controls (-1: the wheel has no Level control).
constexpr std::array<WheelControlIndices, kWheelCount> kWheelControls = {{
    {controlIndex("Shadows Wheel X"), controlIndex("Shadows Wheel Y"), controlIndex("Shadows Wheel Level")},
    {controlIndex("Midtones Wheel X"), controlIndex("Midtones Wheel Y"), controlIndex("Midtones Wheel Level")},
    {controlIndex("Highlights Wheel X"), controlIndex("Highlights Wheel Y"), controlIndex("Highlights Wheel Level")},
    {controlIndex("Shadow Tint X"), controlIndex("Shadow Tint Y"), -1},
    {controlIndex("Highlight Tint X"), controlIndex("Highlight Tint Y"), -1},
    {controlIndex("HSL Wheel X"), controlIndex("HSL Wheel Y"), controlIndex("HSL Wheel Level")},
    {controlIndex("HSL Shadows Wheel X"), controlIndex("HSL Shadows Wheel Y"), controlIndex("HSL Shadows Wheel Level")},
    {controlIndex("HSL Midtones Wheel X"), controlIndex("HSL Midtones Wheel Y"),
     controlIndex("HSL Midtones Wheel Level")},
    {controlIndex("HSL Highlights Wheel X"), controlIndex("HSL Highlights Wheel Y"),
     controlIndex("HSL Highlights Wheel Level")},
}};

// --- Painting -------------------------------------------------------------------------------------------

// The disc colours: 24 hue steps of 15 degrees from 12 o'clock clockwise, each at five positions across the
// ring from its inner to its outer edge.
constexpr int kHueSteps = 24;
// Must rise strictly, since ringColour divides by the gaps, and its thresholds repeat the three
// middle entries.
constexpr std::array<float, 5> kRingPositions = {0.08f, 0.3f, 0.5f, 0.7f, 0.92f};
// One row for each hue step, one column for each entry of kRingPositions.
constexpr uint32_t kWheelColours[kHueSteps][5] = {
    {0xcd3333, 0xd82726, 0xe31d1d, 0xed0f12, 0xfb0305}, {0xcc3258, 0xd82852, 0xe31a4f, 0xed1448, 0xfb0442},
    {0xcc337f, 0xd82580, 0xe41d7f, 0xee0f7f, 0xfc0280}, {0xcd33a6, 0xd925ab, 0xe41ab1, 0xee12b7, 0xfb05bd},
    {0xcc32cc, 0xda25d7, 0xe31be3, 0xee13ef, 0xfa03fb}, {0xa632cd, 0xab28d8, 0xb21ee3, 0xb80eef, 0xbe02fa},
    {0x7e31ce, 0x7f25d8, 0x7f1be4, 0x7f0fee, 0x8003fc}, {0x5a30cd, 0x5327d8, 0x4c1be3, 0x4713ed, 0x4103fb},
    {0x3333cd, 0x2527da, 0x1b1ce4, 0x1111ef, 0x0205fb}, {0x3159cd, 0x2853d9, 0x1c4de3, 0x1048f0, 0x0442f9},
    {0x3380cc, 0x2280d9, 0x1c7ee4, 0x0881ee, 0x097efb}, {0x2fa8cd, 0x27acd8, 0x1eb1e2, 0x1ab6ee, 0x0ebcfb},
    {0x37cbcd, 0x28d7d9, 0x21e3e4, 0x16eeed, 0x08fafa}, {0x35cda8, 0x28d8ac, 0x10e4b1, 0x12eeb8, 0x0afbbc},
    {0x34cc80, 0x23d97f, 0x1ee381, 0x0bf080, 0x03fb7f}, {0x30cd58, 0x28d953, 0x17e44d, 0x0bf047, 0x00fa41},
    {0x34cb33, 0x28d925, 0x1fe41c, 0x04ef0e, 0x00fc06}, {0x5bcc31, 0x55d829, 0x4ce31b, 0x46ef0c, 0x43fa00},
    {0x7ece31, 0x80da24, 0x7de41c, 0x7eee0e, 0x7ffb05}, {0xa8cc32, 0xadd825, 0xb2e31b, 0xb8ed11, 0xbffb08},
    {0xcdcc34, 0xd9d826, 0xe4e31b, 0xeeef0d, 0xfafc00}, {0xcca731, 0xd8ac26, 0xe2b11b, 0xefb710, 0xfabd03},
    {0xcc7f34, 0xd98026, 0xe47f1b, 0xef7f0e, 0xfc8001}, {0xcc5832, 0xd85427, 0xe34d1c, 0xed4811, 0xfb4204},
};
// The inside continues the ring's first segment inwards to t = 0: (0 - 0.08) / (0.3 - 0.08).
constexpr float kInsideExtrapolation = -0.36363634f;
constexpr float kPullGray = 0.502f;
// Where the ring begins: with a radius of 60 the inside reaches 35 and the ring takes the other
// 25.
constexpr float kInnerRadiusShare = 7.0f / 12;

// Red is in the high byte, blue in the low one; a byte of 51 becomes 0.2.
Rgb tableColour(int step, int position) {
    const uint32_t v = kWheelColours[step][position];
    return {static_cast<float>((v >> 16) & 0xff) / 255, static_cast<float>((v >> 8) & 0xff) / 255,
            static_cast<float>(v & 0xff) / 255};
}

// k is not limited to 0..1; ringColour and insideColour use values outside it to extrapolate.
Rgb lerp(Rgb a, Rgb b, float k) { return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k}; }

// One hue step's colour at ring position t (extrapolated past the table's first and last positions).
Rgb ringColour(int step, float t) {
    // Picks the segment holding t. At t = 0.4, j is 2 and k = (0.4 - 0.3) / 0.2 = 0.5; at the rim,
    // t = 1, k is about 1.36. Extrapolated channels can leave 0..1, so paintDisc clamps the
    // result.
    const int j = t <= 0.3f ? 1 : t <= 0.5f ? 2 : t <= 0.7f ? 3 : 4;
    const float k = (t - kRingPositions[j - 1]) / (kRingPositions[j] - kRingPositions[j - 1]);
    return lerp(tableColour(step, j - 1), tableColour(step, j), k);
}

// The same colour as ringColour at t = 0, so ring and inside meet without a visible step.
Rgb insideColour(int step) { return lerp(tableColour(step, 0), tableColour(step, 1), kInsideExtrapolation); }

void paintDisc(Canvas& canvas, const WheelItem& wheel, bool neutral) {
    const float s = canvas.scale();
    const float R = wheel.size / 2;
    const float cx = wheel.x + R, cy = wheel.y + R;
    const float ri = kInnerRadiusShare * R;
    // The first pixel whose centre, i + 0.5, is not left of the wheel: a left edge at 10.2 gives
    // pixel 10. The bounds below work the same way, and each is cut to the canvas.
    const int32_t i0 = std::max(static_cast<int32_t>(std::ceil(canvas.deviceX(wheel.x) - 0.5f)), 0);
    const int32_t i1 = std::min(static_cast<int32_t>(std::floor(canvas.deviceX(wheel.x + wheel.size) - 0.5f)),
                                canvas.width() - 1);
    const int32_t j0 = std::max(static_cast<int32_t>(std::ceil(canvas.deviceY(wheel.y) - 0.5f)), 0);
    const int32_t j1 = std::min(static_cast<int32_t>(std::floor(canvas.deviceY(wheel.y + wheel.size) - 0.5f)),
                                canvas.height() - 1);
    for (int32_t j = j0; j <= j1; ++j) {
        const float py = canvas.originY() + (j + 0.5f) / s;
        for (int32_t i = i0; i <= i1; ++i) {
            const float px = canvas.originX() + (i + 0.5f) / s;
            const float d = std::hypot(px - cx, py - cy);
            // Coverage from the distance to the rim in pixels, which smooths the edge: 0.5 on the
            // rim, 1 from half a pixel inside, 0 from half a pixel outside.
            const float edge = clamp01KeepNaN((R - d) * s + 0.5f);
            if (edge <= 0) continue;
            // Swapping the arguments and negating y, which grows downwards, puts 0 at 12 o'clock
            // and counts clockwise: a point straight to the right gives 90.
            float angle = static_cast<float>(std::atan2(px - cx, -(py - cy)) * (180 / M_PI));
            if (angle < 0) angle += 360;
            const float q = angle / 15;
            const float k = std::floor(q);
            const float f = q - k;
            // A tiny negative angle plus 360 can round to exactly 360, which is step 24; the
            // remainder brings it back to 0.
            const int step = static_cast<int>(k) % kHueSteps;
            // The last step blends into the first: 350 degrees gives q = 23.33, so step 23 mixes
            // with a third of step 0.
            const int next = (step + 1) % kHueSteps;
            Rgb c;
            if (d >= ri) {
                const float t = (d - ri) / (R - ri);
                c = clamp01KeepNaN(lerp(ringColour(step, t), ringColour(next, t), f));
            } else {
                c = clamp01KeepNaN(lerp(insideColour(step), insideColour(next), f));
                if (!neutral) {
                    // Fades the colour to gray towards the centre: halfway in, a channel of 1
                    // becomes 0.502 + 0.498 * 0.5 = 0.751.
                    const float pull = d / ri;
                    c = {kPullGray + (c.r - kPullGray) * pull, kPullGray + (c.g - kPullGray) * pull,
                         kPullGray + (c.b - kPullGray) * pull};
                }
            }
            // A neutral wheel is hollow: the second factor falls to 0 within half a pixel inside
            // the inner radius, leaving the background there.
            const float coverage = neutral ? edge * clamp01KeepNaN((d - ri) * s + 0.5f) : edge;
            canvas.blend(i, j, c, coverage);
        }
    }
}

// On a neutral wheel, a cross through the centre, white over the ring and gray in the hollow.
// Otherwise two faint lines through the marker, each as long as the disc is wide at that point.
void paintActiveLines(Canvas& canvas, const WheelItem& wheel, bool neutral, float mx, float my) {
    const float R = wheel.size / 2;
    const float cx = wheel.x + R, cy = wheel.y + R;
    const float ri = kInnerRadiusShare * R;
    if (neutral) {
        fillRect(canvas, palette::kWhite, cx - R, cy - 0.5f, R - ri, 1);
        fillRect(canvas, palette::kWhite, cx + ri, cy - 0.5f, R - ri, 1);
        fillRect(canvas, palette::kWhite, cx - 0.5f, cy - R, 1, R - ri);
        fillRect(canvas, palette::kWhite, cx - 0.5f, cy + ri, 1, R - ri);
        fillRect(canvas, palette::kNeutralCrosshair, cx - ri, cy - 0.5f, 2 * ri, 1);
        fillRect(canvas, palette::kNeutralCrosshair, cx - 0.5f, cy - ri, 1, 2 * ri);
        return;
    }
    constexpr float kChordAlpha = 0.4f;
    const auto halfChord = [R](float offset) {
        // Half the chord at this distance from the centre: radius 50 and offset 30 give 40. At the
        // rim or past it the length is 0, which avoids the root of a negative number.
        const float squared = R * R - offset * offset;
        return squared > 0 ? std::sqrt(squared) : 0.0f;
    };
    const float across = halfChord(my - cy);
    fillRect(canvas, palette::kWhite, cx - across, my - 0.5f, 2 * across, 1, kChordAlpha);
    const float down = halfChord(mx - cx);
    fillRect(canvas, palette::kWhite, mx - 0.5f, cy - down, 1, 2 * down, kChordAlpha);
}

void paintLevel(Canvas& canvas, const WheelItem& wheel, float level) {
    const PanelFrame track = wheel.levelTrack();
    fillRect(canvas, palette::kLevelTrack, track.left, track.top, track.width, track.height);
    // Level 1 is at the wheel's top, 0 at its middle and -1 at its bottom; on a wheel of size 100,
    // 0.5 lies 25 below the top.
    const float yLevel = wheel.y + (1 - level) * wheel.size / 2;
    const float x0 = track.left, y0 = yLevel - 4;
    // Eight units high and centred on the level, with its tip to the right.
    const PanelPoint pentagon[5] = {{x0, y0}, {x0 + 7.4f, y0}, {x0 + 9.8f, y0 + 4}, {x0 + 7.4f, y0 + 8}, {x0, y0 + 8}};
    fillPolygon(canvas, palette::kLevelMarker, pentagon);
}

}  // namespace

// The first ids, 0 and 6, tie each set of three to its rows in the control table; threeWheels
// matters only to the HSL wheels. Kinds without wheels give an empty list, so callers' loops do
// nothing.
std::vector<WheelItem> layoutWheels(CustomKind kind, PanelFrame frame, bool threeWheels) {
    switch (kind) {
        case CustomKind::TintWheels: return layoutTintWheels(frame);
        case CustomKind::ColorWheels: return layoutThreeWheels(frame, 14, 0);
        case CustomKind::HslWheels: return threeWheels ? layoutThreeWheels(frame, 30, 6) : layoutSingleHslWheel(frame);
        default: return {};
    }
}

// An id outside the table gives default indices instead of reading past the array.
WheelControlIndices wheelControls(int id) {
    return id >= 0 && id < kWheelCount ? kWheelControls[id] : WheelControlIndices{};
}

void paintWheel(Canvas& canvas, const WheelItem& wheel, WheelValues values, bool active) {
    // Exact comparison is enough, because a double click in applyWheel writes plain zeros.
    const bool neutral = values.x == 0 && values.y == 0;
    paintDisc(canvas, wheel, neutral);
    const float R = wheel.size / 2;
    // Minus signs because panel x grows to the right and panel y downwards: on a wheel of size 100
    // at the origin, X = 0.5 and Y = 0 put the marker at (50, 25). applyWheel computes the
    // reverse.
    const float mx = wheel.x + R - values.y * R;
    const float my = wheel.y + R - values.x * R;
    if (active) paintActiveLines(canvas, wheel, neutral, mx, my);
    // A neutral wheel that is not active shows no marker.
    if (active || !neutral) {
        fillRect(canvas, palette::kWhite, mx - 5.3f, my - 0.6f, 10.6f, 1.2f);
        fillRect(canvas, palette::kWhite, mx - 0.6f, my - 5.3f, 1.2f, 10.6f);
    }
    if (wheel.hasLevel) paintLevel(canvas, wheel, values.level);
}

// The centres of the two buttons, shared by painting and clicking so that they cannot drift apart.
ThreeWheelsSwitch threeWheelsSwitch(PanelFrame frame) {
    return {{frame.left + 34, frame.top + 8}, {frame.left + 63, frame.top + 8}};
}

void paintThreeWheelsSwitch(Canvas& canvas, PanelFrame frame, bool threeWheels) {
    const ThreeWheelsSwitch at = threeWheelsSwitch(frame);
    using namespace palette;
    // The button for the mode in use is blue, the other gray.
    fillDisc(canvas, threeWheels ? kSwitchOffLight : kAccentBlue, at.one.x, at.one.y, 0, 4.5f);
    // Three small discs around the three-wheel button's centre.
    fillDisc(canvas, threeWheels ? kAccentBlue : kSwitchOffDark, at.three.x - 3, at.three.y + 3, 0, 3.2f);
    fillDisc(canvas, threeWheels ? kAccentBlue : kSwitchOffDark, at.three.x + 3, at.three.y + 3, 0, 3.2f);
    fillDisc(canvas, threeWheels ? kAccentBlue : kSwitchOffLight, at.three.x, at.three.y - 2.5f, 0, 3.2f);
}

bool threeWheelsOn(PF_ParamDef* const* params) {
    constexpr int32_t index = controlIndex("HSL Three Wheels");
    return controlValue(params, index) != 0;
}

void paintWheelControl(Canvas& canvas, CustomKind kind, PanelFrame frame, PF_ParamDef* const* params,
                       TextItems& texts) {
    const bool threeWheels = kind == CustomKind::HslWheels && threeWheelsOn(params);
    // Wheel ids are unique across all kinds, so at most one wheel in the whole panel is drawn
    // active.
    const int32_t active = activeWheel().load();
    for (const WheelItem& wheel : layoutWheels(kind, frame, threeWheels)) {
        const WheelControlIndices controls = wheelControls(wheel.id);
        // Tint wheels carry -1 as their Level index; what is read for it goes unused, since
        // paintWheel draws a level only when hasLevel is set.
        const WheelValues values{static_cast<float>(controlValue(params, controls.x)),
                                 static_cast<float>(controlValue(params, controls.y)),
                                 static_cast<float>(controlValue(params, controls.level))};
        paintWheel(canvas, wheel, values, wheel.id == active);
        if (!wheel.label.empty())
            texts.push_back({wheel.label, wheel.x + wheel.size / 2, -(wheel.y + wheel.size + 1), true,
                             palette::kWheelLabel});
    }
    if (kind == CustomKind::HslWheels) paintThreeWheelsSwitch(canvas, frame, threeWheels);
}


// --- Mouse handling -----------------------------------------------------------------------------------------

namespace {

// With a radius of 50 a click counts up to 52 from the centre; applyWheel then pulls the marker
// back to the rim.
constexpr double kWheelReach = 1.04;  // clicks a little past the rim still move the marker

enum class WheelDragMode { None, Position, Level };

// What the last click took hold of. kind holds the CustomKind as a number, so that dragWheels can
// ignore drags from another control; startY and startLevel matter only in Level mode.
struct WheelDrag {
    int kind = -1;
    int id = -1;
    WheelDragMode mode = WheelDragMode::None;
    double startY = 0;
    double startLevel = 0;
};

// Lives across the events of one gesture, shared by every instance of the effect (one mouse).
WheelDrag wheelDrag;

// Laid out afresh from the current parameters, as the painter does, so hits match what is on
// screen.
std::vector<WheelItem> wheelsOf(const Gesture& g) {
    return layoutWheels(g.kind, g.frame, g.kind == CustomKind::HslWheels && threeWheelsOn(g.params));
}

void applyWheel(const Gesture& g) {
    const std::vector<WheelItem> wheels = wheelsOf(g);
    const auto item = std::find_if(wheels.rbegin(), wheels.rend(), [](const WheelItem& w) { return w.id == wheelDrag.id; });
    // The wheel is missing when the three-wheel setting has changed since the click; the drag then
    // changes nothing.
    if (item == wheels.rend()) return;
    const WheelControlIndices controls = wheelControls(item->id);
    const double R = item->size / 2.0;
    if (wheelDrag.mode == WheelDragMode::Position) {
        // a is the distance to the left and b the distance upwards, in radii. That is why b goes
        // to the X control and a to Y.
        double a = -(g.px - (item->x + R)) / R;
        double b = -(g.py - (item->y + R)) / R;
        const double length = std::hypot(a, b);
        // Past the rim the marker keeps its direction and stops on the edge: (0, 2) becomes (0,
        // 1).
        if (length > 1) {
            a /= length;
            b /= length;
        }
        // A double click returns the wheel to neutral.
        if (g.click && g.clicks >= 2) a = b = 0;
        setControlValue(g.params, controls.x, dec3(b));
        setControlValue(g.params, controls.y, dec3(a));
    } else {
        setControlValue(g.params, controls.level,
                        dec3(std::clamp(wheelDrag.startLevel - (g.py - wheelDrag.startY) * 2 / item->size, -1.0, 1.0)));
    }
    g.redraw();
}

// A Level track takes clicks a little around it: 4.5 units on its left, 3.5 on its right, 4 above and below.
bool inLevelReach(PanelFrame track, double px, double py) {
    return px >= track.left - 4.5 && px <= track.left + track.width + 3.5 && py >= track.top - 4 &&
           py <= track.top + track.height + 4;
}

}  // namespace

void clickWheels(const Gesture& g) {
    // Cleared first, so that a click on the switch or on empty space leaves nothing for later
    // drags to move.
    wheelDrag = WheelDrag{};
    const PanelFrame& f = g.frame;
    const ThreeWheelsSwitch buttons = threeWheelsSwitch(f);
    // The switch is tried before the wheels. A click at its height but beside both buttons goes on
    // to the wheels.
    if (g.kind == CustomKind::HslWheels && std::fabs(g.py - buttons.one.y) <= 8) {
        // The buttons are 29 apart with reaches of 9 and 8, so a click can only mean one of them.
        const bool three = std::fabs(g.px - buttons.three.x) <= 9;
        if (three || std::fabs(g.px - buttons.one.x) <= 8) {
            constexpr int32_t threeWheelsIndex = controlIndex("HSL Three Wheels");
            setControlValue(g.params, threeWheelsIndex, three ? 1 : 0);
            g.redraw();
            return;
        }
    }
    for (const WheelItem& wheel : wheelsOf(g)) {
        const double R = wheel.size / 2.0;
        const WheelControlIndices controls = wheelControls(wheel.id);
        // The disc is tested before its track, so it wins where their reaches overlap.
        if (std::hypot(g.px - (wheel.x + R), g.py - (wheel.y + R)) <= kWheelReach * R) {
            wheelDrag.mode = WheelDragMode::Position;
        } else if (wheel.hasLevel && controls.level > 0 && inLevelReach(wheel.levelTrack(), g.px, g.py)) {
            wheelDrag.mode = WheelDragMode::Level;
            wheelDrag.startY = g.py;
            wheelDrag.startLevel = controlValue(g.params, controls.level);
        } else {
            continue;
        }
        // A double click on the track resets the level to 0 and ends there: the mode goes back to
        // None and no drags are requested.
        if (wheelDrag.mode == WheelDragMode::Level && g.clicks >= 2) {
            setControlValue(g.params, controls.level, 0);
            wheelDrag.mode = WheelDragMode::None;
            g.redraw();
            return;
        }
        // Kind and id must be stored before applyWheel, which looks the wheel up by id.
        wheelDrag.kind = static_cast<int>(g.kind);
        wheelDrag.id = wheel.id;
        // Set before the redraw that applyWheel requests, so the next painting shows this wheel as
        // active.
        activeWheel().exchange(wheel.id);
        g.askForDrags();
        applyWheel(g);
        return;
    }
}

void dragWheels(const Gesture& g) {
    // Ignores drags that did not begin with a click on a wheel or track of this same kind.
    if (wheelDrag.kind != static_cast<int>(g.kind) || wheelDrag.mode == WheelDragMode::None) return;
    applyWheel(g);
}

}  // namespace tolvar
