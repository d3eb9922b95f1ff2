/*
 * Paints the curve graphs and edits their points with the mouse. Painting and clicking both take
 * the rectangle from curveGraph, so a point is grabbed where it is drawn. A click reads the points
 * from the parameters, changes them or grabs one, and leaves a snapshot in curveDrag; the drags
 * after it move that one point in the snapshot and write the whole curve back. The mouse handling
 * tells the painters which point to highlight through draggedCurveKind and draggedPointIndex.
 */
#include "ui/CurveEditors.h"

#include "controls/ControlEditing.h"
#include "maths/Clamp.h"
#include "processor/Curves.h"
#include "ui/Highlights.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

namespace tolvar {

namespace {

constexpr float kCurveWidth = 2.2f;
constexpr float kSegmentOverlap = 0.35f;  // each segment reaches a little into the next, so no seam shows

// Spreads the samples evenly from the graph's left edge to its right; colourOf(i) colours the
// segment from sample i to i + 1. Needs at least two samples, since the step divides by n - 1;
// curveSampleCount sees to that.
template <typename ColourOf>
void strokeSamples(Canvas& canvas, const CurveGraph& g, std::span<const float> samples, ColourOf colourOf) {
    const int n = static_cast<int>(samples.size());
    const float step = g.width / static_cast<float>(n - 1);
    for (int i = 0; i + 1 < n; ++i)
        strokeSegment(canvas, colourOf(i), {g.x + i * step, g.sampleY(samples[i])},
                      {g.x + (i + 1) * step + kSegmentOverlap, g.sampleY(samples[i + 1])}, kCurveWidth);
}

// The RGB curve as the processor applies it: monotone tangents, the end values held outside the points.
std::vector<float> sampleRgbCurve(const CurvePoints& points, int n) {
    HermiteCurve curve;
    for (const CurvePoint& p : points) {
        // Points beyond the capacity are left out, which keeps the writes below inside the arrays.
        if (curve.count == HermiteCurve::kCapacity) break;
        curve.x[curve.count] = p.x;
        curve.y[curve.count] = p.y;
        ++curve.count;
    }
    // Works on the finished point list, so it comes after the last point and before the first
    // evaluation.
    setMonotoneTangents(curve);
    std::vector<float> samples(n);
    for (int i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the first sample at exactly 0 and the last at exactly 1.
        const double v = evaluateCurve(curve, static_cast<double>(i) / (n - 1));
        samples[i] = static_cast<float>(clamp01KeepNaN(v));
    }
    return samples;
}

// Matches exactly the two-point diagonal that a double click writes; a third point, even one on
// the diagonal, makes it false.
bool isIdentity(const CurvePoints& points) {
    return points.size() == 2 && points[0].x == 0 && points[0].y == 0 && points[1].x == 1 && points[1].y == 1;
}

// Compares the kind as well as the index, or the point of the same number would light up in the
// other editors too.
bool isDragged(CustomKind kind, size_t index) {
    return draggedCurveKind().load() == static_cast<int32_t>(kind) &&
           draggedPointIndex().load() == static_cast<int32_t>(index);
}

void fillGraph(Canvas& canvas, const CurveGraph& g) {
    fillRect(canvas, palette::kGraphBackground, g.x, g.y, g.width, g.height);
}

}  // namespace

// The RGB graph starts 35 units down to leave room for the channel buttons; a hue graph leaves 16
// below for the selector bar. An RGB frame of 200 x 236 gives a graph of 170 x 200. The minimum of
// 20 keeps the divisors in valueAt above zero however small the frame is.
CurveGraph curveGraph(CustomKind kind, PanelFrame frame) {
    const bool rgb = kind == CustomKind::RgbCurve;
    return {frame.left, rgb ? frame.top + 35 : frame.top, std::max(frame.width - 30, 20.0f),
            std::max(frame.height - (rgb ? 36 : 16), 20.0f)};
}

// About one segment for every two units: a width of 170 gives 86 samples. Below 4 units it stays
// at 2, the fewest that make a segment.
int curveSampleCount(float graphWidth) {
    const int half = static_cast<int>(std::floor(graphWidth / 2));
    return half < 2 ? 2 : half + 1;
}

// Centres 32 units apart, at -48, -16, 16 and 48 from one unit left of the frame's middle: in a
// frame 200 wide at left 0 they are 51, 83, 115 and 147.
float channelButtonX(PanelFrame frame, int channel) {
    return frame.left + frame.width / 2 - 1 + static_cast<float>(32 * channel - 48);
}

float channelButtonY(PanelFrame frame) { return frame.top + 16.5f; }

void paintRgbCurveEditor(Canvas& canvas, PanelFrame frame, PF_ParamDef* const* params) {
    // The shared selection is cut to the valid channels because it indexes the palettes and picks
    // the parameters below.
    const int selected = std::clamp<int32_t>(selectedCurveChannel().load(), 0, kRgbCurveCount - 1);
    for (int c = 0; c < kRgbCurveCount; ++c) {
        const float x = channelButtonX(frame, c), y = channelButtonY(frame);
        if (c == selected) fillDisc(canvas, palette::kSelectedChannelRing, x, y, 8.6f, 10);
        fillDisc(canvas, palette::kRgbChannelButtons[c], x, y, 0, kChannelButtonRadius);
    }

    const CurveGraph g = curveGraph(CustomKind::RgbCurve, frame);
    fillGraph(canvas, g);
    for (int k = 1; k <= 3; ++k) {
        // Rounded down to whole panel units, so that at scale 1 a line fills one pixel column or
        // row and does not blur over two.
        fillRect(canvas, palette::kGridMinor, std::floor(g.x + k * g.width / 4), g.y, 1, g.height);
        fillRect(canvas, palette::kGridMinor, g.x, std::floor(g.y + k * g.height / 4), g.width, 1);
    }

    const int n = curveSampleCount(g.width);
    const auto stroke = [&](int c, const CurvePoints& points) {
        strokeSamples(canvas, g, sampleRgbCurve(points, n), [c](int) { return palette::kRgbCurveColours[c]; });
    };
    // The other channels go first so that the selected curve lies on top. Channel 0 is drawn even
    // as a plain diagonal, the rest only once they differ from it.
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
            constexpr float side = CurveGraph::kEndSquare;
            // The square is pushed back inside the graph: for a point at u = 0 its left side would
            // be 2 units outside and moves to g.x.
            const float x = std::min(std::max(p.x - side / 2, g.x), g.x + g.width - side);
            const float y = std::min(std::max(p.y - side / 2, g.y), g.y + g.height - side);
            fillRect(canvas, palette::kRgbCurveColours[selected], x, y, side, side);
            continue;
        }
        // The white core reaches 3.5, past the ring's inner edge at 2.9, so the dragged point
        // shows as one solid disc.
        if (isDragged(CustomKind::RgbCurve, k)) fillDisc(canvas, palette::kWhite, p.x, p.y, 0, 3.5f);
        fillDisc(canvas, palette::kWhite, p.x, p.y, 2.9f, CurveGraph::kPointRadius);
    }
}

// The kinds of the hue curves must follow HueVsSatCurve in curve order, as the kind is found by
// addition here and the number by subtraction in curveNumber. Curves 0 to 2 have hue along the
// axis; later ones are stroked in a single colour and get no selector bar.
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
    // The right edge is drawn one unit in, since a line at g.x + g.width would fall outside the
    // graph; the loop above already drew the left edge at k = 0.
    fillRect(canvas, palette::kGridMajor, g.x + g.width - 1, g.y, 1, g.height);

    // The hue axis shows hue x + 0.5: cyan at the edges, red in the middle.
    constexpr float kHueCurveBrightness = 0.753f;
    const int n = curveSampleCount(g.width);
    const CurvePoints points = readHueCurvePoints(params, curve);
    const std::vector<float> samples = sampleHueCurve(points, curve, n);
    strokeSamples(canvas, g, samples, [hueAxis, n](int i) {
        if (!hueAxis) return palette::kLevelCurve;
        // Takes the hue at the segment's middle: with n = 5, segment 2 lies at 2.5 / 4 = 0.625,
        // and adding 0.5 and wrapping gives hue 0.125.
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
            // This disc covers the curve beneath the point, so the ring drawn next has a clean
            // centre, white while dragged.
            fillDisc(canvas, dragged ? palette::kWhite : palette::kGraphBackground, p.x, p.y, 0,
                     CurveGraph::kPointRadius);
            fillDisc(canvas, palette::kWhite, p.x, p.y, 2.9f, CurveGraph::kPointRadius);
        }
    }

    if (!hueAxis) return;
    // The bar spans the left half of the graph, with a disc rounding each end. For a width of 170
    // the half is 85: the rectangle runs from 4.5 to 80.5 and the discs of radius 4.5 carry it out
    // to 0 and 85.
    const float half = std::floor(g.width / 2);
    const float barY = g.y + g.height + 7;
    fillRect(canvas, palette::kHueSelectorBar, g.x + 4.5f, barY, half - 9, 9);
    fillDisc(canvas, palette::kHueSelectorBar, g.x + 4.5f, barY + 4.5f, 0, 4.5f);
    fillDisc(canvas, palette::kHueSelectorBar, g.x + half - 4.5f, barY + 4.5f, 0, 4.5f);
}

// --- Mouse handling -----------------------------------------------------------------------------------------

namespace {

constexpr double kPointMargin = 0.001;  // a dragged point keeps this far from its neighbours

// The state a click leaves for the drags that follow; kind -1 matches no control, so drags are
// then ignored. The snapshot holds all points, and each drag edits and writes it without reading
// the parameters again.
struct CurveDrag {
    int kind = -1;  // the custom kind of the curve being dragged
    int curve = 0;  // its number: the RGB channel, or the hue curve
    int point = 0;
    double du = 0, dv = 0;  // the grab's offset from the point
    CurvePoints snapshot;
};

// Lives across the events of one gesture, shared by every instance of the effect (one mouse).
CurveDrag curveDrag;

int curveNumber(CustomKind kind) {
    if (kind == CustomKind::RgbCurve) return std::clamp<int32_t>(selectedCurveChannel().load(), 0, kRgbCurveCount - 1);
    return static_cast<int>(kind) - static_cast<int>(CustomKind::HueVsSatCurve);
}

CurvePoints readCurve(const Gesture& g, int curve) {
    return g.kind == CustomKind::RgbCurve ? readRgbCurvePoints(g.params, curve) : readHueCurvePoints(g.params, curve);
}

void writeCurve(const Gesture& g, int curve, const CurvePoints& points) {
    if (g.kind == CustomKind::RgbCurve) writeRgbCurvePoints(g.params, curve, points);
    else writeHueCurvePoints(g.params, curve, points);
}

// The point drawn nearest the mouse within reach, if any.
std::optional<size_t> pointUnder(const CurveGraph& graph, const CurvePoints& points, double px, double py) {
    std::optional<size_t> hit;
    double nearest = CurveGraph::kPointReach;
    for (size_t k = 0; k < points.size(); ++k) {
        const PanelPoint at = graph.at(points[k].x, points[k].y);
        const double d = std::hypot(px - at.x, py - at.y);
        // With <=, the later of two equally near points wins, which is the one painted on top.
        if (d <= nearest) {
            nearest = d;
            hit = k;
        }
    }
    return hit;
}

// True only when a button was hit and its channel selected. The reach is a square of 10 units to
// each side, and with centres 32 apart no two squares overlap.
bool selectChannelButton(const Gesture& g) {
    if (std::fabs(g.py - channelButtonY(g.frame)) > kChannelButtonReach) return false;
    for (int c = 0; c < kRgbCurveCount; ++c) {
        if (std::fabs(g.px - channelButtonX(g.frame, c)) > kChannelButtonReach) continue;
        selectedCurveChannel().exchange(c);
        g.redraw();
        return true;
    }
    return false;
}

}  // namespace

void clickCurveEditor(const Gesture& g) {
    // Forgets the previous grab before anything else, so that each early return below leaves no
    // drag running.
    curveDrag = CurveDrag{};
    if (g.kind == CustomKind::RgbCurve && selectChannelButton(g)) return;
    const CurveGraph graph = curveGraph(g.kind, g.frame);
    if (!graph.reaches(g.px, g.py)) return;
    const int curve = curveNumber(g.kind);
    if (g.clicks >= 2) {
        // A reset RGB curve is the diagonal; a reset hue curve has no points at all.
        writeCurve(g, curve, g.kind == CustomKind::RgbCurve ? CurvePoints{{0, 0}, {1, 1}} : CurvePoints{});
        g.redraw();
        return;
    }

    CurvePoints points = readCurve(g, curve);
    const std::optional<size_t> hit = pointUnder(graph, points, g.px, g.py);
    const CurveValue mouse = graph.valueAt(g.px, g.py);
    // Clicks up to 5 units outside the graph are accepted, so the value is cut to 0..1 and a point
    // added out there lands on the edge.
    const double u = clamp01KeepNaN(mouse.u), v = clamp01KeepNaN(mouse.v);

    if (g.withCommand()) {
        if (!hit) return;
        const bool endPoint = *hit == 0 || *hit + 1 == points.size();
        // An RGB curve keeps its two end points; a hue curve may lose any of its points.
        if (g.kind == CustomKind::RgbCurve && endPoint) return;
        points.erase(points.begin() + static_cast<std::ptrdiff_t>(*hit));
        writeCurve(g, curve, points);
        g.redraw();
        return;
    }

    size_t index;
    double du = 0, dv = 0;
    if (hit) {
        index = *hit;
        // Remembering the offset keeps the point from jumping to the mouse: grabbed at 0.52, a
        // point at 0.50 has du = -0.02, and moving the mouse to 0.62 puts it at 0.60.
        du = points[index].x - u;
        dv = points[index].y - v;
    } else {
        if (points.size() >= static_cast<size_t>(kCurvePointMax)) return;
        // A new point closer than the margin to an existing one is refused, so no two points share
        // a position along the axis.
        if (std::any_of(points.begin(), points.end(), [u](const CurvePoint& p) { return std::fabs(p.x - u) < kPointMargin; }))
            return;
        // Inserting before the first point not left of u keeps the list sorted, which the
        // neighbour limits in dragCurveEditor rely on.
        const auto at = std::find_if(points.begin(), points.end(), [u](const CurvePoint& p) { return !(p.x < u); });
        index = static_cast<size_t>(at - points.begin());
        points.insert(at, {u, v});
        writeCurve(g, curve, points);
        // Read back so that the drag starts from what the parameters now hold; the index is then
        // checked against that list.
        points = readCurve(g, curve);
        if (index >= points.size()) return;
    }
    curveDrag = {static_cast<int>(g.kind), curve, static_cast<int>(index), du, dv, points};
    draggedCurveKind().exchange(static_cast<int32_t>(g.kind));
    draggedPointIndex().exchange(static_cast<int32_t>(index));
    g.askForDrags();
    g.redraw();
}

void dragCurveEditor(const Gesture& g) {
    if (curveDrag.kind != static_cast<int>(g.kind)) return;
    // Clears the highlight ahead of the returns below, since index -1 matches no point.
    if (g.lastDrag()) draggedPointIndex().exchange(-1);
    CurvePoints& points = curveDrag.snapshot;
    const int i = curveDrag.point;
    if (i < 0 || i >= static_cast<int>(points.size())) return;
    const CurveValue mouse = curveGraph(g.kind, g.frame).valueAt(g.px, g.py);
    // The neighbours bound the move, so the order never changes: between points at 0.3 and 0.5 the
    // range is 0.301 to 0.499. The first and last points are bounded by 0 and 1 on their open
    // side.
    const double lo = i == 0 ? 0.0 : points[i - 1].x + kPointMargin;
    const double hi = i + 1 == static_cast<int>(points.size()) ? 1.0 : points[i + 1].x - kPointMargin;
    const double v = clamp01KeepNaN(mouse.v + curveDrag.dv);
    // With neighbours less than two margins apart no position fits; the point then keeps its u and
    // moves only up or down.
    const double u = lo <= hi ? std::min(std::max(mouse.u + curveDrag.du, std::max(lo, 0.0)), std::min(hi, 1.0))
                              : points[i].x;
    // An unmoved point causes no parameter write, but the last drag still redraws to remove the
    // highlight.
    if (u == points[i].x && v == points[i].y) {
        if (g.lastDrag()) g.redraw();
        return;
    }
    points[i] = {u, v};
    writeCurve(g, curveDrag.curve, points);
    g.redraw();
}

}  // namespace tolvar
