#include "ui/ClickEvent.h"

#include "controls/ControlDescription.h"
#include "controls/ControlEditing.h"
#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"
#include "controls/Redraw.h"
#include "ui/CurveEditors.h"
#include "ui/CustomEvent.h"
#include "ui/Highlights.h"
#include "ui/KeyBars.h"
#include "ui/PaintControl.h"
#include "ui/Wheels.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tolvar {

namespace {

constexpr A_long kCommandKey = 0x100;
constexpr double kPointReach = 8;         // a click this near a curve point grabs it
constexpr double kPointMargin = 0.001;    // a dragged point keeps this far from its neighbours
constexpr double kWheelReach = 1.04;      // clicks a little past the rim still move the marker
constexpr double kSwatchReach = 8;
constexpr double kButtonReach = 10;
constexpr double kBoxReach = 2;
constexpr double kPresetHalfWidth = 0.0805;
constexpr double kPresetSoftness = 0.049;
// Hue centres of key swatches 0..5; blue sits at 0.659, where the eye finds it, not at 2/3.
constexpr double kPresetHues[6] = {0, 1.0 / 6, 1.0 / 3, 0.5, 0.659, 5.0 / 6};
constexpr int kNeutralPreset = 6;

struct WheelDrag {
    int kind = -1;
    int id = -1;
    int mode = 0;  // 1 position, 2 level
    double startX = 0, startY = 0;
    double startLevel = 0;
};

struct CurveDrag {
    int kind = -1;   // a curve's custom kind, or the key bars'
    int mode = -1;   // curves: 1 dragging a point; key: 1 half width, 2 softness, 3 whole range
    int index = 0;   // curve number, or key channel
    int point = 0;
    double du = 0, dv = 0;
    CurvePoints snapshot;
    double t0 = 0, centre = 0, halfWidth = 0, softness = 0;
    double sign = -1;
};

// Both live across the events of one gesture, shared by every instance of the effect (one mouse).
WheelDrag wheelDrag;
CurveDrag curveDrag;

double clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

struct Gesture {
    const PF_InData* in;
    PF_OutData* out;
    ParamList params;
    PF_EventExtra* event;
    CustomKind kind;
    PanelFrame frame;
    double px, py;
    bool click;
    int clicks;

    void redraw() const { invalidateCustomUI(in->pica_basicP, out, event); }
    void askForDrags() const {
        event->send_drag = 1;
        event->evt_out_flags |= PF_EO_HANDLED_EVENT;
    }
    bool lastDrag() const { return !click && event->last_time != 0; }
};

// --- Curve editors ----------------------------------------------------------------------------------------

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

void clickCurve(const Gesture& g) {
    curveDrag = CurveDrag{};
    const PanelFrame& f = g.frame;
    if (g.kind == CustomKind::RgbCurve && std::fabs(g.py - channelButtonY(f)) <= kButtonReach) {
        for (int c = 0; c < kRgbCurveCount; ++c) {
            if (std::fabs(g.px - channelButtonX(f, c)) > kButtonReach) continue;
            selectedCurveChannel().exchange(c);
            g.redraw();
            return;
        }
    }
    const CurveGraph graph = curveGraph(g.kind, f);
    if (g.px < graph.x - 5 || g.px > graph.x + graph.width + 5 || g.py < graph.y - 5 ||
        g.py > graph.y + graph.height + 5)
        return;
    const int curve = curveNumber(g.kind);
    if (g.clicks >= 2) {
        writeCurve(g, curve, g.kind == CustomKind::RgbCurve ? CurvePoints{{0, 0}, {1, 1}} : CurvePoints{});
        g.redraw();
        return;
    }

    CurvePoints points = readCurve(g, curve);
    std::optional<size_t> hit;
    double nearest = kPointReach;
    for (size_t k = 0; k < points.size(); ++k) {
        const PanelPoint at = graph.at(points[k].x, points[k].y);
        const double d = std::hypot(g.px - at.x, g.py - at.y);
        if (d <= nearest) {
            nearest = d;
            hit = k;
        }
    }
    const double u = clamp((g.px - graph.x) / graph.width, 0, 1);
    const double v = clamp(1 - (g.py - graph.y - 0.5) / (graph.height - 1), 0, 1);

    if ((g.event->modifiers & kCommandKey) != 0) {
        if (!hit) return;
        const bool endPoint = *hit == 0 || *hit + 1 == points.size();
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
        du = points[index].x - u;
        dv = points[index].y - v;
    } else {
        if (points.size() >= static_cast<size_t>(kCurvePointMax)) return;
        if (std::any_of(points.begin(), points.end(), [u](const CurvePoint& p) { return std::fabs(p.x - u) < kPointMargin; }))
            return;
        const auto at = std::find_if(points.begin(), points.end(), [u](const CurvePoint& p) { return !(p.x < u); });
        index = static_cast<size_t>(at - points.begin());
        points.insert(at, {u, v});
        writeCurve(g, curve, points);
        points = readCurve(g, curve);
        if (index >= points.size()) return;
    }
    curveDrag.kind = static_cast<int>(g.kind);
    curveDrag.mode = 1;
    curveDrag.index = curve;
    curveDrag.point = static_cast<int>(index);
    curveDrag.du = du;
    curveDrag.dv = dv;
    curveDrag.snapshot = points;
    draggedCurveKind().exchange(static_cast<int32_t>(g.kind));
    draggedPointIndex().exchange(static_cast<int32_t>(index));
    g.askForDrags();
    g.redraw();
}

void dragCurve(const Gesture& g) {
    if (curveDrag.kind != static_cast<int>(g.kind) || curveDrag.mode != 1) return;
    if (g.lastDrag()) draggedPointIndex().exchange(-1);
    CurvePoints& points = curveDrag.snapshot;
    const int i = curveDrag.point;
    if (i < 0 || i >= static_cast<int>(points.size())) return;
    const CurveGraph graph = curveGraph(g.kind, g.frame);
    const double lo = i == 0 ? 0.0 : points[i - 1].x + kPointMargin;
    const double hi = i + 1 == static_cast<int>(points.size()) ? 1.0 : points[i + 1].x - kPointMargin;
    const double v = clamp(1 - (g.py - graph.y - 0.5) / (graph.height - 1) + curveDrag.dv, 0, 1);
    const double u = lo <= hi ? std::min(std::max((g.px - graph.x) / graph.width + curveDrag.du, std::max(lo, 0.0)),
                                         std::min(hi, 1.0))
                              : points[i].x;
    if (u == points[i].x && v == points[i].y) {
        if (g.lastDrag()) g.redraw();
        return;
    }
    points[i] = {u, v};
    writeCurve(g, curveDrag.index, points);
    g.redraw();
}

// --- Key bars ----------------------------------------------------------------------------------------------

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
    if (!range.on) return;
    if (g.clicks >= 2) {
        setKeyRange(g.params, j, 0.5, 0, 0);
        g.redraw();
        return;
    }
    const double bar = std::max(static_cast<double>(geometry.barRight - geometry.barLeft), 2.0);
    const double t = (g.px - geometry.barLeft - 0.5) / (bar - 1);
    const double dy = g.py - (geometry.rowLine(j) - 31);
    const double tolerance = 10 / bar;
    const double c = range.centre, w = range.halfWidth, f = range.softness;
    const bool empty = range.empty();
    const KeyHandles handles = empty ? KeyHandles{c, c, -1} : keyHandles(j, range);
    const double e1 = handles.full, e2 = handles.soft, sign = handles.sign;
    int mode;
    if (dy < 14 && std::fabs(t - e1) <= tolerance) mode = 1;
    else if (dy > 26) mode = std::fabs(t - e2) <= tolerance ? 2 : empty ? 2 : 3;
    else mode = !empty ? 3 : dy < 20 ? 1 : 2;
    curveDrag.kind = static_cast<int>(CustomKind::HslKey);
    curveDrag.mode = mode;
    curveDrag.index = j;
    curveDrag.t0 = t;
    curveDrag.centre = c;
    curveDrag.halfWidth = w;
    curveDrag.softness = f;
    curveDrag.sign = sign;
    g.askForDrags();
}

void clickKeyBars(const Gesture& g) {
    curveDrag = CurveDrag{};
    curveDrag.mode = 0;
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
    const bool inBarReach = g.px >= geometry.barLeft - 12 && g.px <= geometry.barRight + 12;
    const auto inBox = [&](int j) {
        const PanelFrame box = geometry.onBox(j);
        return g.py >= box.top - kBoxReach && g.py <= box.top + box.height + kBoxReach;
    };
    const auto inRow = [&](int j) { return g.py >= geometry.rowLine(j) - 31 && g.py <= geometry.rowLine(j) + 9; };
    for (int j = 0; j < kKeyChannelCount; ++j) {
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

void dragKeyBars(const Gesture& g) {
    if (curveDrag.kind != static_cast<int>(CustomKind::HslKey) || curveDrag.mode <= 0) return;
    const KeyBarsGeometry geometry = keyBarsGeometry(g.frame);
    const double bar = std::max(static_cast<double>(geometry.barRight - geometry.barLeft), 2.0);
    const double d = (g.px - geometry.barLeft - 0.5) / (bar - 1) - curveDrag.t0;
    const CurveDrag& k = curveDrag;
    switch (k.mode) {
        case 1: setKeyRange(g.params, k.index, k.centre, k.halfWidth + k.sign * d, k.softness); break;
        case 2: setKeyRange(g.params, k.index, k.centre, k.halfWidth, k.softness + k.sign * d); break;
        default: setKeyRange(g.params, k.index, k.centre + d, k.halfWidth, k.softness); break;
    }
    g.redraw();
}

// --- Wheels ------------------------------------------------------------------------------------------------

std::vector<WheelItem> wheelsOf(const Gesture& g) {
    return layoutWheels(g.kind, g.frame, g.kind == CustomKind::HslWheels && threeWheelsOn(g.params));
}

void applyWheel(const Gesture& g) {
    const std::vector<WheelItem> wheels = wheelsOf(g);
    const auto item = std::find_if(wheels.rbegin(), wheels.rend(), [](const WheelItem& w) { return w.id == wheelDrag.id; });
    if (item == wheels.rend()) return;
    const WheelControlIndices controls = wheelControls(item->id);
    const double R = item->size / 2.0;
    if (wheelDrag.mode == 1) {
        double a = -(g.px - (item->x + R)) / R;
        double b = -(g.py - (item->y + R)) / R;
        const double length = std::hypot(a, b);
        if (length > 1) {
            a /= length;
            b /= length;
        }
        if (g.click && g.clicks >= 2) a = b = 0;
        setControlValue(g.params, controls.x, dec3(b));
        setControlValue(g.params, controls.y, dec3(a));
    } else {
        setControlValue(g.params, controls.level,
                        dec3(clamp(wheelDrag.startLevel - (g.py - wheelDrag.startY) * 2 / item->size, -1, 1)));
    }
    g.redraw();
}

// A Level track takes clicks a little around it: 4.5 units on its left, 3.5 on its right, 4 above and below.
bool inLevelReach(PanelFrame track, double px, double py) {
    return px >= track.left - 4.5 && px <= track.left + track.width + 3.5 && py >= track.top - 4 &&
           py <= track.top + track.height + 4;
}

void clickWheels(const Gesture& g) {
    wheelDrag = WheelDrag{};
    const PanelFrame& f = g.frame;
    const ThreeWheelsSwitch buttons = threeWheelsSwitch(f);
    if (g.kind == CustomKind::HslWheels && std::fabs(g.py - buttons.one.y) <= 8) {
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
        if (std::hypot(g.px - (wheel.x + R), g.py - (wheel.y + R)) <= kWheelReach * R) {
            wheelDrag.mode = 1;
        } else if (wheel.hasLevel && controls.level > 0 && inLevelReach(wheel.levelTrack(), g.px, g.py)) {
            wheelDrag.mode = 2;
            wheelDrag.startX = g.px;
            wheelDrag.startY = g.py;
            wheelDrag.startLevel = controlValue(g.params, controls.level);
        } else {
            continue;
        }
        if (wheelDrag.mode == 2 && g.clicks >= 2) {
            setControlValue(g.params, controls.level, 0);
            wheelDrag.mode = 0;
            g.redraw();
            return;
        }
        wheelDrag.kind = static_cast<int>(g.kind);
        wheelDrag.id = wheel.id;
        activeWheel().exchange(wheel.id);
        g.askForDrags();
        applyWheel(g);
        return;
    }
}

void dragWheels(const Gesture& g) {
    if (wheelDrag.kind != static_cast<int>(g.kind) || wheelDrag.mode == 0) return;
    applyWheel(g);
}

}  // namespace

std::mutex& uiDragLock() {
    static std::mutex lock;
    return lock;
}

void handleCustomClick(const PF_InData* in, PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* event) {
    if (in == nullptr || out == nullptr || event == nullptr || params == nullptr) return;
    const bool click = event->e_type == PF_Event_DO_CLICK;
    if (click && event->area != PF_EA_CONTROL) return;
    const std::optional<CustomKind> kind = customKindOf(*event);
    if (!kind) return;
    const PF_Rect& r = event->current_frame;
    const Gesture g{in,
                    out,
                    params,
                    event,
                    *kind,
                    {static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                     static_cast<float>(r.bottom - r.top)},
                    static_cast<double>(event->screen_point.h),
                    static_cast<double>(event->screen_point.v),
                    click,
                    event->num_clicks};

    std::lock_guard<std::mutex> guard(uiDragLock());
    switch (*kind) {
        case CustomKind::TintWheels:
        case CustomKind::ColorWheels:
        case CustomKind::HslWheels: click ? clickWheels(g) : dragWheels(g); break;
        case CustomKind::HslKey: click ? clickKeyBars(g) : dragKeyBars(g); break;
        case CustomKind::None: break;
        default: click ? clickCurve(g) : dragCurve(g); break;
    }
}

}  // namespace tolvar
