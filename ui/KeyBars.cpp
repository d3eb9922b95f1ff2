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
    const auto clip = [&points](float edge, bool keepAbove) {
        std::vector<PanelPoint> kept;
        const size_t n = points.size();
        for (size_t i = 0; i < n; ++i) {
            const PanelPoint a = points[i];
            const PanelPoint b = points[(i + 1) % n];
            const bool aIn = keepAbove ? a.x >= edge : a.x <= edge;
            const bool bIn = keepAbove ? b.x >= edge : b.x <= edge;
            if (aIn) kept.push_back(a);
            if (aIn != bIn) kept.push_back({edge, a.y + (b.y - a.y) * (edge - a.x) / (b.x - a.x)});
        }
        points = std::move(kept);
    };
    clip(left, true);
    if (!points.empty()) clip(right, false);
    return points;
}

struct Row {
    const KeyBarsGeometry& g;
    float line;

    float at(double v) const { return static_cast<float>(v * (g.columns - 1) + g.barLeft + 0.5); }
    float markerX(double t) const { return std::floor(static_cast<float>(t * (g.columns - 1) + g.barLeft + 0.5)); }
};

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
    for (int offset = -copies; offset <= copies; ++offset) {
        const double cc = c + offset;
        const PanelPoint leftFlank[3] = {{row.at(cc - w), top}, {row.at(cc - w - f), bottom}, {row.at(cc - w), bottom}};
        const PanelPoint rightFlank[3] = {{row.at(cc + w), top}, {row.at(cc + w + f), bottom}, {row.at(cc + w), bottom}};
        fillPolygon(canvas, palette::kKeyFlank, clipToColumns(leftFlank, left, right));
        fillPolygon(canvas, palette::kKeyFlank, clipToColumns(rightFlank, left, right));
        const float plateauLeft = std::max(row.at(cc - w), left);
        const float plateauRight = std::min(row.at(cc + w), right);
        if (plateauLeft < plateauRight)
            fillRect(canvas, palette::kKeyPlateau, plateauLeft, top, plateauRight - plateauLeft, bottom - top);
    }
    const KeyHandles handles = keyHandles(channel, range);
    paintHandles(canvas, row, handles.full, handles.soft, palette::kKeyFlank);
    const double tc = channel == KeyHue ? wrap01(c) : clamp01KeepNaN(c);
    fillRect(canvas, palette::kWhite, row.markerX(tc), top, 1, 15);
}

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

KeyHandles keyHandles(int channel, const KeyRange& range) {
    const double c = range.centre, w = range.halfWidth, f = range.softness;
    if (channel != KeyHue) return {clamp01KeepNaN(c - w), clamp01KeepNaN(c - w - f), -1};
    if (c - w >= 0) return {c - w, std::max(c - w - f, 0.0), -1};
    return {std::min(c + w, 1.0), std::min(c + w + f, 1.0), 1};
}

KeyBarsGeometry keyBarsGeometry(PanelFrame frame) {
    KeyBarsGeometry g;
    g.swatchCentre = frame.left + frame.width / 2 - 3;
    g.swatchSpacing = std::max(0.1034f * frame.width - 3.35f, 20.0f);
    g.swatchY = frame.top + 7.5f;
    g.barLeft = frame.left + 60;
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
        if (k == selected) fillDisc(canvas, palette::kWhite, g.swatchX(k), g.swatchY, 7.2f, 8.6f);
    }

    std::array<KeyRange, kKeyChannelCount> ranges;
    for (int j = 0; j < kKeyChannelCount; ++j) ranges[j] = readKeyRange(params, j);
    const Rgb centreHue = pureHue(static_cast<float>(wrap01(ranges[KeyHue].centre)));
    const int32_t n = g.columns;
    for (int j = 0; j < kKeyChannelCount; ++j) {
        const Row row{g, g.rowLine(j)};
        for (int32_t i = 0; i < n; ++i) {
            const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            fillRect(canvas, columnColour(j, t, centreHue), g.barLeft + i, row.line, 1, 3);
        }
        const KeyRange& range = ranges[j];
        if (!range.on) {
            fillRect(canvas, palette::kKeyOffCover, g.barLeft, row.line - 18, static_cast<float>(n), 15);
            fillRect(canvas, palette::kKeyOffMarker, row.markerX(0.5), row.line - 18, 1, 15);
            paintHandles(canvas, row, 0, 0, palette::kKeyOffHandle);
        } else if (!range.empty()) {
            paintRange(canvas, row, j, range);
        } else {
            const double tc = j == KeyHue ? wrap01(range.centre) : clamp01KeepNaN(range.centre);
            paintHandles(canvas, row, tc, tc, palette::kKeyFlank);
            fillRect(canvas, palette::kWhite, std::floor(row.at(tc)), row.line - 19, 1, 15);
        }
        paintOnBox(canvas, g, frame, j, range.on);
        texts.push_back({kRowLabels[j], frame.left + 17, row.line - 7, false, palette::kKeyRowLabel});
    }
}

}  // namespace tolvar
