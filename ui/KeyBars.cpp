/*
 * Paints the preset swatches and the three key rows, and turns clicks and drags on them into
 * control edits. Painter and mouse handling both start from keyBarsGeometry, so a handle is
 * grabbed where it is drawn. A click first resets the shared drag state, then tries the swatches,
 * the On boxes and the rows; on a row it may store a snapshot of the range. The drags that follow
 * work from that snapshot and the mouse's travel, so without such a click they do nothing. Edits
 * go into the parameters and a redraw is requested, after which the painter reads them back.
 */
#include "ui/KeyBars.h"

#include "controls/ControlEditing.h"
#include "maths/Clamp.h"
#include "ui/Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tolvar {

namespace {

constexpr float kSwatchRadius = 7;
constexpr Rgb kSwatchColours[KeyBarsGeometry::kSwatchCount] = {
    {0.502f, 0, 0}, {0.502f, 0.502f, 0}, {0, 0.502f, 0}, {0, 0.502f, 0.502f},
    {0, 0.043f, 1.0f}, {0.502f, 0, 0.502f}, {0.729f, 0.698f, 0.729f},
};
constexpr const char* kRowLabels[kKeyChannelCount] = {"H", "S", "L"};
constexpr float kHandleHalfBase = 9.2f;

// Colour of a bar at t, 0 at its left end and 1 at its right. Saturation runs from mid gray to the
// key's hue; luma runs from black through the hue at 0.5 to white. With a red centre hue,
// saturation at 0.5 gives (0.75, 0.25, 0.25) and luma at 0.75 gives (1, 0.5, 0.5).
Rgb columnColour(int channel, float t, Rgb centreHue) {
    switch (channel) {
        case KeyHue: return pureHue(t);
        case KeySaturation:
            return {0.5f + t * (centreHue.r - 0.5f), 0.5f + t * (centreHue.g - 0.5f), 0.5f + t * (centreHue.b - 0.5f)};
        default:
            if (t < 0.5f) return {2 * t * centreHue.r, 2 * t * centreHue.g, 2 * t * centreHue.b};
            return {centreHue.r + (2 * t - 1) * (1 - centreHue.r), centreHue.g + (2 * t - 1) * (1 - centreHue.g),
                    centreHue.b + (2 * t - 1) * (1 - centreHue.b)};
    }
}

// The part of a polygon between two vertical lines.
std::vector<PanelPoint> clipToColumns(std::span<const PanelPoint> polygon, float left, float right) {
    std::vector<PanelPoint> points(polygon.begin(), polygon.end());
    // Walks the edges a to b, keeping each vertex on the wanted side and adding the point where an
    // edge crosses the line.
    const auto clip = [&points](float edge, bool keepAbove) {
        std::vector<PanelPoint> kept;
        const size_t n = points.size();
        for (size_t i = 0; i < n; ++i) {
            const PanelPoint a = points[i];
            const PanelPoint b = points[(i + 1) % n];
            const bool aIn = keepAbove ? a.x >= edge : a.x <= edge;
            const bool bIn = keepAbove ? b.x >= edge : b.x <= edge;
            if (aIn) kept.push_back(a);
            // Reached only when a and b lie on different sides, so b.x - a.x is not zero.
            if (aIn != bIn) kept.push_back({edge, a.y + (b.y - a.y) * (edge - a.x) / (b.x - a.x)});
        }
        points = std::move(kept);
    };
    clip(left, true);
    if (!points.empty()) clip(right, false);
    return points;
}

// Maps values to panel x for one row. It holds the geometry by reference, so that must outlive it.
struct Row {
    const KeyBarsGeometry& g;
    float line;

    // The middle of the value's column: with barLeft 60 and 180 columns, 0 gives 60.5 and 1 gives
    // 239.5. KeyBarsGeometry::valueAt is the inverse.
    float at(double v) const { return static_cast<float>(v * (g.columns - 1) + g.barLeft + 0.5); }
    // Rounded down to the column's left edge, so that a marker one unit wide fills that column
    // instead of straddling two.
    float markerX(double t) const { return std::floor(static_cast<float>(t * (g.columns - 1) + g.barLeft + 0.5)); }
};

// Two triangles: the upper one points down at the end of the full part (e1), the lower one points
// up at the end of the softness (e2). Their tips just touch the top and bottom of the band that
// paintRange fills.
void paintHandles(Canvas& canvas, const Row& row, double e1, double e2, Rgb colour) {
    const float x1 = row.at(e1) - 0.5f;
    const float x2 = row.at(e2) - 0.5f;
    const PanelPoint down[3] = {{x1 - kHandleHalfBase, row.line - 27}, {x1 + kHandleHalfBase, row.line - 27},
                                {x1, row.line - 17.8f}};
    const PanelPoint up[3] = {{x2, row.line - 3.2f}, {x2 - kHandleHalfBase, row.line + 6},
                              {x2 + kHandleHalfBase, row.line + 6}};
    fillPolygon(canvas, colour, down);
    fillPolygon(canvas, colour, up);
}

void paintRange(Canvas& canvas, const Row& row, int channel, const KeyRange& range) {
    const double c = range.centre, w = range.halfWidth, f = range.softness;
    const float left = row.g.barLeft, right = row.g.barRight;
    const float top = row.line - 18, bottom = row.line - 3;
    const int copies = channel == KeyHue ? 1 : 0;  // a hue range through 0 shows at both ends
    // The copies one turn to either side bring in what wraps round. With centre 0.05 and half
    // width 0.1 the plateau covers -0.05 to 0.15; the copy at +1 covers 0.95 to 1.15 and shows the
    // missing piece at the right end.
    for (int offset = -copies; offset <= copies; ++offset) {
        const double cc = c + offset;
        const PanelPoint leftFlank[3] = {{row.at(cc - w), top}, {row.at(cc - w - f), bottom}, {row.at(cc - w), bottom}};
        const PanelPoint rightFlank[3] = {{row.at(cc + w), top}, {row.at(cc + w + f), bottom}, {row.at(cc + w), bottom}};
        fillPolygon(canvas, palette::kKeyFlank, clipToColumns(leftFlank, left, right));
        fillPolygon(canvas, palette::kKeyFlank, clipToColumns(rightFlank, left, right));
        const float plateauLeft = std::max(row.at(cc - w), left);
        const float plateauRight = std::min(row.at(cc + w), right);
        // A copy lying wholly outside the bar ends up with its left past its right and is skipped.
        if (plateauLeft < plateauRight)
            fillRect(canvas, palette::kKeyPlateau, plateauLeft, top, plateauRight - plateauLeft, bottom - top);
    }
    // Handles and centre marker come last so that they lie over the copies.
    const KeyHandles handles = keyHandles(channel, range);
    paintHandles(canvas, row, handles.full, handles.soft, palette::kKeyFlank);
    const double tc = channel == KeyHue ? wrap01(c) : clamp01KeepNaN(c);
    fillRect(canvas, palette::kWhite, row.markerX(tc), top, 1, 15);
}

// The tick is placed from the frame's right edge, as the box is: the box spans right - 40 to right
// - 26, the tick right - 37.5 to right - 29.2.
void paintOnBox(Canvas& canvas, const KeyBarsGeometry& g, PanelFrame frame, int channel, bool on) {
    const PanelFrame box = g.onBox(channel);
    fillRect(canvas, palette::kKeyOnBox, box.left, box.top, box.width, box.height);
    if (!on) return;
    constexpr float kTick = 1.6f;
    const float right = frame.left + frame.width, line = g.rowLine(channel);
    const PanelPoint corner{right - 34.5f, line - 7.3f};
    strokeSegment(canvas, palette::kKeyCheckMark, {right - 37.5f, line - 10}, corner, kTick);
    strokeSegment(canvas, palette::kKeyCheckMark, corner, {right - 29.2f, line - 15}, kTick);
}

}  // namespace

// Hue centre 0.5, half width 0.1 and softness 0.05 give handles at 0.4 and 0.35 with sign -1.
// Centre 0.05 with the same widths would start at -0.05, so the handles move to the other side,
// 0.15 and 0.2, with sign 1.
KeyHandles keyHandles(int channel, const KeyRange& range) {
    const double c = range.centre, w = range.halfWidth, f = range.softness;
    if (channel != KeyHue) return {clamp01KeepNaN(c - w), clamp01KeepNaN(c - w - f), -1};
    if (c - w >= 0) return {c - w, std::max(c - w - f, 0.0), -1};
    return {std::min(c + w, 1.0), std::min(c + w + f, 1.0), 1};
}

KeyBarsGeometry keyBarsGeometry(PanelFrame frame) {
    KeyBarsGeometry g;
    g.swatchCentre = frame.left + frame.width / 2 - 3;
    // The minimum of 20 keeps the swatches' click zones, 16 wide, from overlapping.
    g.swatchSpacing = std::max(0.1034f * frame.width - 3.35f, 20.0f);
    g.swatchY = frame.top + 7.5f;
    g.barLeft = frame.left + 60;
    // The bar never gets shorter than 20 units. In frames narrower than 120 it therefore runs into
    // the On boxes' column, which clickKeyBars allows for.
    g.barRight = frame.left + std::max(frame.width - 60, 80.0f);
    g.columns = static_cast<int32_t>(g.barRight - g.barLeft);
    g.firstRowLine = frame.top + 49;
    g.onBoxLeft = frame.left + frame.width - 40;
    return g;
}

void paintKeyBars(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params, TextItems& texts) {
    const KeyBarsGeometry g = keyBarsGeometry(frame);
    const int32_t selected = selectedKeyPreset().load();
    for (int k = 0; k < KeyBarsGeometry::kSwatchCount; ++k) {
        fillDisc(canvas, kSwatchColours[k], g.swatchX(k), g.swatchY, 0, kSwatchRadius);
        // The ring starts at 7.2, just outside the swatch's radius of 7.
        if (k == selected) fillDisc(canvas, palette::kWhite, g.swatchX(k), g.swatchY, 7.2f, 8.6f);
    }

    std::array<KeyRange, kKeyChannelCount> ranges;
    // All ranges are read before the first bar is painted, because the hue centre tints the
    // saturation and luma bars.
    for (int j = 0; j < kKeyChannelCount; ++j) ranges[j] = readKeyRange(params, j);
    const Rgb centreHue = pureHue(static_cast<float>(wrap01(ranges[KeyHue].centre)));
    const int32_t n = g.columns;
    for (int j = 0; j < kKeyChannelCount; ++j) {
        const Row row{g, g.rowLine(j)};
        for (int32_t i = 0; i < n; ++i) {
            // Dividing by n - 1 puts exactly 0 and 1 on the end columns; a single column would
            // divide by zero and takes 0.
            const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            fillRect(canvas, columnColour(j, t, centreHue), g.barLeft + i, row.line, 1, 3);
        }
        const KeyRange& range = ranges[j];
        // A row that is off shows no range: its band is covered, the marker stands at the middle
        // and both handles rest at 0.
        if (!range.on) {
            fillRect(canvas, palette::kKeyOffCover, g.barLeft, row.line - 18, static_cast<float>(n), 15);
            fillRect(canvas, palette::kKeyOffMarker, row.markerX(0.5), row.line - 18, 1, 15);
            paintHandles(canvas, row, 0, 0, palette::kKeyOffHandle);
        } else if (!range.empty()) {
            paintRange(canvas, row, j, range);
        } else {
            // An empty range has no width to draw, so both handles meet at its centre.
            const double tc = j == KeyHue ? wrap01(range.centre) : clamp01KeepNaN(range.centre);
            paintHandles(canvas, row, tc, tc, palette::kKeyFlank);
            fillRect(canvas, palette::kWhite, std::floor(row.at(tc)), row.line - 19, 1, 15);
        }
        paintOnBox(canvas, g, frame, j, range.on);
        texts.push_back({kRowLabels[j], frame.left + 17, row.line - 7, false, palette::kKeyRowLabel});
    }
}


// --- Mouse handling -----------------------------------------------------------------------------------------

namespace {

constexpr double kSwatchReach = 8;
constexpr double kBoxReach = 2;
constexpr double kPresetHalfWidth = 0.0805;
constexpr double kPresetSoftness = 0.049;
// Hue centres of key swatches 0..5; blue sits at 0.659, where the eye finds it, not at 2/3.
constexpr double kPresetHues[6] = {0, 1.0 / 6, 1.0 / 3, 0.5, 0.659, 5.0 / 6};
// This swatch has no entry in kPresetHues, so applyPreset must test for it before indexing.
constexpr int kNeutralPreset = 6;

// What a drag on a row changes: the range's half width (its upper handle), its softness (its lower handle),
// or where the whole range sits.
enum class KeyDragMode { None, HalfWidth, Softness, Range };

// The range as it was when the drag began. Each drag event is worked out from these values rather
// than from the last event, so rounding does not build up and moving the mouse back restores the
// range.
struct KeyDrag {
    KeyDragMode mode = KeyDragMode::None;
    int channel = 0;
    double t0 = 0;  // where along the bar the drag began
    double centre = 0, halfWidth = 0, softness = 0;  // the range then
    double sign = -1;
};

// Lives across the events of one gesture, shared by every instance of the effect (one mouse).
KeyDrag keyDrag;

// The neutral preset leaves only luma on, collapsed at 0.5. The others switch on all three rows,
// with saturation and luma at 0.5 plus or minus 0.5, the whole bar, so hue alone selects.
void applyPreset(const Gesture& g, int k) {
    if (k == kNeutralPreset) {
        setKeyOn(g.params, KeyHue, false);
        setKeyOn(g.params, KeySaturation, false);
        setKeyOn(g.params, KeyLuma, true);
        setKeyRange(g.params, KeyLuma, 0.5, 0, 0);
    } else {
        for (int j = 0; j < kKeyChannelCount; ++j) setKeyOn(g.params, j, true);
        setKeyRange(g.params, KeyHue, kPresetHues[k], kPresetHalfWidth, kPresetSoftness);
        setKeyRange(g.params, KeySaturation, 0.5, 0.5, 0);
        setKeyRange(g.params, KeyLuma, 0.5, 0.5, 0);
    }
    selectedKeyPreset().exchange(k);
}

// A click in row j's area: a double click collapses the range, any other click starts a drag whose mode
// depends on where in the row it lies.
void clickKeyRow(const Gesture& g, const KeyBarsGeometry& geometry, int j) {
    const KeyRange range = readKeyRange(g.params, j);
    // A row that is off takes no drag; only its On box responds.
    if (!range.on) return;
    if (g.clicks >= 2) {
        setKeyRange(g.params, j, 0.5, 0, 0);
        g.redraw();
        return;
    }
    const double t = geometry.valueAt(g.px);
    // Depth below the top of the row's click area, 0 to 40. Below 14 is the height of the upper
    // handle, above 26 that of the lower one.
    const double dy = g.py - (geometry.rowLine(j) - 31);
    // Ten panel units as a bar value: 0.056 on a bar 180 long.
    const double tolerance = 10 / geometry.barSpan();
    const double c = range.centre, w = range.halfWidth, f = range.softness;
    const bool empty = range.empty();
    // The handles of an empty range coincide at its centre; sign -1 means dragging to the left
    // widens it.
    const KeyHandles handles = empty ? KeyHandles{c, c, -1} : keyHandles(j, range);
    const double e1 = handles.full, e2 = handles.soft, sign = handles.sign;
    using enum KeyDragMode;
    KeyDragMode mode;
    // With the upper handle at 0.4 and a tolerance of 0.056, a click at 0.42 near the top takes
    // the half width and one at 0.5 the whole range. An empty range never gives Range: above 20
    // the click opens its half width, from 20 down its softness.
    if (dy < 14 && std::fabs(t - e1) <= tolerance) mode = HalfWidth;
    else if (dy > 26) mode = std::fabs(t - e2) <= tolerance ? Softness : empty ? Softness : Range;
    else mode = !empty ? Range : dy < 20 ? HalfWidth : Softness;
    keyDrag = {mode, j, t, c, w, f, sign};
    g.askForDrags();
}

}  // namespace

void clickKeyBars(const Gesture& g) {
    // Forgets the last gesture, so that a click hitting nothing leaves later drags without effect.
    keyDrag = KeyDrag{};
    const KeyBarsGeometry geometry = keyBarsGeometry(g.frame);
    if (std::fabs(g.py - geometry.swatchY) <= kSwatchReach) {
        for (int k = 0; k < KeyBarsGeometry::kSwatchCount; ++k) {
            if (std::fabs(g.px - geometry.swatchX(k)) > kSwatchReach) continue;
            applyPreset(g, k);
            g.redraw();
            return;
        }
    }
    // The On boxes take clicks a little around them.
    const bool inBoxColumn = g.px >= geometry.onBoxLeft - kBoxReach &&
                             g.px <= geometry.onBoxLeft + KeyBarsGeometry::kOnBoxSize + kBoxReach;
    // The extra 12 units cover handles at the bar's ends, which stick out by 9.2.
    const bool inBarReach = g.px >= geometry.barLeft - 12 && g.px <= geometry.barRight + 12;
    const auto inBox = [&](int j) {
        const PanelFrame box = geometry.onBox(j);
        return g.py >= box.top - kBoxReach && g.py <= box.top + box.height + kBoxReach;
    };
    // Each area is 40 tall and the rows are 46 apart, so a click falls in one row at most.
    const auto inRow = [&](int j) { return g.py >= geometry.rowLine(j) - 31 && g.py <= geometry.rowLine(j) + 9; };
    for (int j = 0; j < kKeyChannelCount; ++j) {
        // Tested before the bar, so the box wins where the two overlap.
        if (inBoxColumn && inBox(j)) {
            setKeyOn(g.params, j, !readKeyRange(g.params, j).on);
            g.redraw();
            return;
        }
        // In the box column the rows count only where the bar reaches it too (narrow controls).
        if (inBarReach && inRow(j)) {
            clickKeyRow(g, geometry, j);
            return;
        }
    }
}

// The sign turns travel into growth: for a left handle (-1) grabbed at 0.4 with half width 0.1,
// moving to 0.35 gives d = -0.05 and a half width of 0.15.
void dragKeyBars(const Gesture& g) {
    const KeyDrag& k = keyDrag;
    if (k.mode == KeyDragMode::None) return;
    const double d = keyBarsGeometry(g.frame).valueAt(g.px) - k.t0;
    switch (k.mode) {
        case KeyDragMode::HalfWidth: setKeyRange(g.params, k.channel, k.centre, k.halfWidth + k.sign * d, k.softness); break;
        case KeyDragMode::Softness: setKeyRange(g.params, k.channel, k.centre, k.halfWidth, k.softness + k.sign * d); break;
        default: setKeyRange(g.params, k.channel, k.centre + d, k.halfWidth, k.softness); break;
    }
    g.redraw();
}

}  // namespace tolvar
