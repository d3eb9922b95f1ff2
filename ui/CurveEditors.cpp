#include "ui/CurveEditors.h"

#include "controls/ControlEditing.h"
#include "maths/Clamp.h"
#include "processor/Curves.h"
#include "ui/Highlights.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace tolvar {

namespace {

constexpr float kCurveWidth = 2.2f;
constexpr float kSegmentOverlap = 0.35f;  // each segment reaches a little into the next, so no seam shows

template <typename ColourOf>
void strokeSamples(Canvas& canvas, const CurveGraph& g, std::span<const float> samples, ColourOf colourOf) {
    const int n = static_cast<int>(samples.size());
    const float step = g.width / static_cast<float>(n - 1);
    const auto yOf = [&g](float s) { return g.y + (1 - s) * (g.height - 1) + 0.5f; };
    for (int i = 0; i + 1 < n; ++i)
        strokeSegment(canvas, colourOf(i), {g.x + i * step, yOf(samples[i])},
                      {g.x + (i + 1) * step + kSegmentOverlap, yOf(samples[i + 1])}, kCurveWidth);
}

// The RGB curve as the processor applies it: monotone tangents, the end values held outside the points.
std::vector<float> sampleRgbCurve(const CurvePoints& points, int n) {
    HermiteCurve curve;
    for (const CurvePoint& p : points) {
        if (curve.count == HermiteCurve::kCapacity) break;
        curve.x[curve.count] = p.x;
        curve.y[curve.count] = p.y;
        ++curve.count;
    }
    setMonotoneTangents(curve);
    std::vector<float> samples(n);
    for (int i = 0; i < n; ++i) {
        const double v = evaluateCurve(curve, static_cast<double>(i) / (n - 1));
        samples[i] = static_cast<float>(clamp01KeepNaN(v));
    }
    return samples;
}

bool isIdentity(const CurvePoints& points) {
    return points.size() == 2 && points[0].x == 0 && points[0].y == 0 && points[1].x == 1 && points[1].y == 1;
}

bool isDragged(CustomKind kind, size_t index) {
    return draggedCurveKind().load() == static_cast<int32_t>(kind) &&
           draggedPointIndex().load() == static_cast<int32_t>(index);
}

void fillGraph(Canvas& canvas, const CurveGraph& g) {
    fillRect(canvas, palette::kGraphBackground, g.x, g.y, g.width, g.height);
}

}  // namespace

CurveGraph curveGraph(CustomKind kind, PanelFrame frame) {
    const bool rgb = kind == CustomKind::RgbCurve;
    return {frame.left, rgb ? frame.top + 35 : frame.top, std::max(frame.width - 30, 20.0f),
            std::max(frame.height - (rgb ? 36 : 16), 20.0f)};
}

int curveSampleCount(float graphWidth) {
    const int half = static_cast<int>(std::floor(graphWidth / 2));
    return half < 2 ? 2 : half + 1;
}

float channelButtonX(PanelFrame frame, int channel) {
    return frame.left + frame.width / 2 - 1 + static_cast<float>(32 * channel - 48);
}

float channelButtonY(PanelFrame frame) { return frame.top + 16.5f; }

void paintRgbCurveEditor(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params) {
    const int selected = std::clamp<int32_t>(selectedCurveChannel().load(), 0, kRgbCurveCount - 1);
    for (int c = 0; c < kRgbCurveCount; ++c) {
        const float x = channelButtonX(frame, c), y = channelButtonY(frame);
        if (c == selected) fillDisc(canvas, palette::kSelectedChannelRing, x, y, 8.6f, 10);
        fillDisc(canvas, palette::kRgbChannelButtons[c], x, y, 0, 8);
    }

    const CurveGraph g = curveGraph(CustomKind::RgbCurve, frame);
    fillGraph(canvas, g);
    for (int k = 1; k <= 3; ++k) {
        fillRect(canvas, palette::kGridMinor, std::floor(g.x + k * g.width / 4), g.y, 1, g.height);
        fillRect(canvas, palette::kGridMinor, g.x, std::floor(g.y + k * g.height / 4), g.width, 1);
    }

    const int n = curveSampleCount(g.width);
    const auto stroke = [&](int c, const CurvePoints& points) {
        strokeSamples(canvas, g, sampleRgbCurve(points, n), [c](int) { return palette::kRgbCurveColours[c]; });
    };
    for (int c = 0; c < kRgbCurveCount; ++c) {
        if (c == selected) continue;
        const CurvePoints points = readRgbCurvePoints(params, c);
        if (c == 0 || !isIdentity(points)) stroke(c, points);
    }
    const CurvePoints points = readRgbCurvePoints(params, selected);
    stroke(selected, points);

    for (size_t k = 0; k < points.size(); ++k) {
        const PanelPoint p = g.at(points[k].x, points[k].y);
        if (k == 0 || k + 1 == points.size()) {
            const float x = std::min(std::max(p.x - 2, g.x), g.x + g.width - 4);
            const float y = std::min(std::max(p.y - 2, g.y), g.y + g.height - 4);
            fillRect(canvas, palette::kRgbCurveColours[selected], x, y, 4, 4);
            continue;
        }
        if (isDragged(CustomKind::RgbCurve, k)) fillDisc(canvas, palette::kWhite, p.x, p.y, 0, 3.5f);
        fillDisc(canvas, palette::kWhite, p.x, p.y, 2.9f, 4.1f);
    }
}

void paintHueCurveEditor(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params, int curve) {
    const CustomKind kind = static_cast<CustomKind>(static_cast<int>(CustomKind::HueVsSatCurve) + curve);
    const bool hueAxis = curve < 3;
    const CurveGraph g = curveGraph(kind, frame);
    fillGraph(canvas, g);
    for (int k = 1; k <= 7; ++k)
        fillRect(canvas, palette::kGridMinor, g.x, std::floor(g.y + k * g.height / 8), g.width, 1);
    for (int k = 0; k <= 11; ++k)
        fillRect(canvas, k % 2 == 0 ? palette::kGridMajor : palette::kGridMinor, std::floor(g.x + k * g.width / 12),
                 g.y, 1, g.height);
    fillRect(canvas, palette::kGridMajor, g.x, g.y, g.width, 1);
    fillRect(canvas, palette::kGridMajor, g.x, g.y + g.height - 1, g.width, 1);
    fillRect(canvas, palette::kGridMajor, g.x + g.width - 1, g.y, 1, g.height);

    // The hue axis shows hue x + 0.5: cyan at the edges, red in the middle.
    constexpr float kHueCurveBrightness = 0.753f;
    const int n = curveSampleCount(g.width);
    const CurvePoints points = readHueCurvePoints(params, curve);
    const std::vector<float> samples = sampleHueCurve(points, curve, n);
    strokeSamples(canvas, g, samples, [hueAxis, n](int i) {
        if (!hueAxis) return palette::kLevelCurve;
        const Rgb c = pureHue(static_cast<float>(wrap01((i + 0.5) / (n - 1) + 0.5)));
        return Rgb{c.r * kHueCurveBrightness, c.g * kHueCurveBrightness, c.b * kHueCurveBrightness};
    });

    for (size_t k = 0; k < points.size(); ++k) {
        const PanelPoint p = g.at(points[k].x, points[k].y);
        const bool dragged = isDragged(kind, k);
        if (hueAxis) {
            fillDisc(canvas, pureHue(static_cast<float>(wrap01(points[k].x + 0.5))), p.x, p.y, 0, 4);
            if (dragged) fillDisc(canvas, palette::kWhite, p.x, p.y, 3.4f, 4.6f);
        } else {
            fillDisc(canvas, dragged ? palette::kWhite : palette::kGraphBackground, p.x, p.y, 0, 4.1f);
            fillDisc(canvas, palette::kWhite, p.x, p.y, 2.9f, 4.1f);
        }
    }

    if (!hueAxis) return;
    const float half = std::floor(g.width / 2);
    const float barY = g.y + g.height + 7;
    fillRect(canvas, palette::kHueSelectorBar, g.x + 4.5f, barY, half - 9, 9);
    fillDisc(canvas, palette::kHueSelectorBar, g.x + 4.5f, barY + 4.5f, 0, 4.5f);
    fillDisc(canvas, palette::kHueSelectorBar, g.x + half - 4.5f, barY + 4.5f, 0, 4.5f);
}

}  // namespace tolvar
