/*
 * Paints anti-aliased shapes onto a grid of float colours. Each fill converts its panel
 * coordinates to device pixels, limits the work to the pixels it can touch through pixelsCovering,
 * estimates how much of each pixel is covered, and passes that times alpha to Canvas::blend.
 * Strokes become four-cornered polygons and take the same path. Shapes mix with what is already
 * there, so the order of calls decides what ends up on top.
 */
#include "ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace tolvar {

namespace {

// The device pixels [first, last) of a span from lo to hi, clipped to 0..limit.
struct PixelSpan {
    int32_t first = 0;
    int32_t last = 0;
};

// Rounds outwards so that partly covered pixels are included: 2.3 to 5.1 with limit 4 gives [2,
// 4). Clipping is done on floats because casting a float outside the integer's range is undefined.
// The negated comparisons also turn NaN into an empty span.
PixelSpan pixelsCovering(float lo, float hi, int32_t limit) {
    if (!(lo < hi)) return {};
    const float first = std::max(std::floor(lo), 0.0f);
    const float last = std::min(std::ceil(hi), static_cast<float>(limit));
    if (!(first < last)) return {};
    return {static_cast<int32_t>(first), static_cast<int32_t>(last)};
}

// Even-odd rule: a horizontal ray to the right crosses the closed outline an odd number of times.
bool insidePolygon(std::span<const PanelPoint> device, float x, float y) {
    bool inside = false;
    const size_t n = device.size();
    // j trails i by one and starts at the last point, which adds the closing edge without
    // repeating the first point.
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const PanelPoint a = device[i];
        const PanelPoint b = device[j];
        // The first test takes only edges with ends on different sides of y, so b.y - a.y is never
        // 0 and a corner shared by two edges is not counted twice. For a (4, 0), b (0, 8) and y =
        // 2 the edge is crossed at x = 3, so a point at x = 1 toggles.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

}  // namespace

// A size of 0 or less becomes 1, so there is at least one pixel. The pixel count uses width_ and
// height_, so both must be declared ahead of pixels_ in the class.
Canvas::Canvas(int32_t width, int32_t height, float scale, float originX, float originY, Rgb fill)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      scale_(scale),
      originX_(originX),
      originY_(originY),
      pixels_(static_cast<size_t>(width_) * height_, fill) {}

// x and y are not checked here and must lie on the canvas; the fills below ensure that by looping
// over clipped spans.
void Canvas::blend(int32_t x, int32_t y, Rgb c, float a) {
    // Written this way round so that a NaN alpha is dropped too, instead of spoiling the pixel.
    if (!(a > 0)) return;
    const float k = std::min(a, 1.0f);
    Rgb& p = pixels_[static_cast<size_t>(y) * width_ + x];
    p.r = p.r + (c.r - p.r) * k;
    p.g = p.g + (c.g - p.g) * k;
    p.b = p.b + (c.b - p.b) * k;
}

// Coverage is exact, the product of the overlaps in x and y. A rectangle from 1.25 to 3.5 covers
// columns 1, 2 and 3 by 0.75, 1 and 0.5. A zero or negative size draws nothing.
void fillRect(Canvas& canvas, Rgb colour, float x, float y, float w, float h, float alpha) {
    const float x0 = canvas.deviceX(x);
    const float y0 = canvas.deviceY(y);
    const float x1 = x0 + w * canvas.scale();
    const float y1 = y0 + h * canvas.scale();
    const PixelSpan cols = pixelsCovering(x0, x1, canvas.width());
    const PixelSpan rows = pixelsCovering(y0, y1, canvas.height());
    for (int32_t j = rows.first; j < rows.last; ++j) {
        const float overlapY = std::min(y1, j + 1.0f) - std::max(y0, static_cast<float>(j));
        for (int32_t i = cols.first; i < cols.last; ++i) {
            const float overlapX = std::min(x1, i + 1.0f) - std::max(x0, static_cast<float>(i));
            canvas.blend(i, j, colour, overlapX * overlapY * alpha);
        }
    }
}

void fillDisc(Canvas& canvas, Rgb colour, float cx, float cy, float hole, float radius, float alpha) {
    const float s = canvas.scale();
    const float dcx = canvas.deviceX(cx);
    const float dcy = canvas.deviceY(cy);
    // The soft edge reaches half a pixel beyond the radius, so the box has to include it.
    const float outer = radius * s + 0.5f;
    const PixelSpan cols = pixelsCovering(dcx - outer, dcx + outer, canvas.width());
    const PixelSpan rows = pixelsCovering(dcy - outer, dcy + outer, canvas.height());
    for (int32_t j = rows.first; j < rows.last; ++j) {
        const float dy = j + 0.5f - dcy;
        for (int32_t i = cols.first; i < cols.last; ++i) {
            const float dx = i + 0.5f - dcx;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Coverage falls from 1 to 0 over one pixel across an edge: for a radius of 10 it is 1
            // at distance 9.5, 0.5 at 10 and 0 at 10.5. A hole of 0 is treated apart, as the
            // formula would leave only 0.5 at the very centre.
            const float inner = hole > 0 ? clamp01KeepNaN(d - hole * s + 0.5f) : 1.0f;
            canvas.blend(i, j, colour, clamp01KeepNaN(radius * s + 0.5f - d) * inner * alpha);
        }
    }
}

void fillPolygon(Canvas& canvas, Rgb colour, std::span<const PanelPoint> points, float alpha) {
    if (points.size() < 3) return;
    std::vector<PanelPoint> device;
    device.reserve(points.size());
    float minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
    for (const PanelPoint& p : points) {
        const PanelPoint d{canvas.deviceX(p.x), canvas.deviceY(p.y)};
        device.push_back(d);
        minX = std::min(minX, d.x);
        maxX = std::max(maxX, d.x);
        minY = std::min(minY, d.y);
        maxY = std::max(maxY, d.y);
    }
    // The middles of four equal strips, used in both directions, give 16 samples per pixel; 8 of
    // them inside means half coverage. All pixels of the bounding box are tested against all
    // edges, so a long diagonal shape costs far more than its area suggests.
    constexpr float kOffsets[4] = {0.125f, 0.375f, 0.625f, 0.875f};
    const PixelSpan cols = pixelsCovering(minX, maxX, canvas.width());
    const PixelSpan rows = pixelsCovering(minY, maxY, canvas.height());
    for (int32_t j = rows.first; j < rows.last; ++j) {
        for (int32_t i = cols.first; i < cols.last; ++i) {
            int inside = 0;
            for (float oy : kOffsets)
                for (float ox : kOffsets) inside += insidePolygon(device, i + ox, j + oy) ? 1 : 0;
            canvas.blend(i, j, colour, static_cast<float>(inside) / 16 * alpha);
        }
    }
}

// The width is in panel units and grows with the canvas scale. The ends are cut off flat at the
// two points.
void strokeSegment(Canvas& canvas, Rgb colour, PanelPoint from, PanelPoint to, float width) {
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Coinciding points give no direction and would divide by zero below.
    if (!(length > 0)) return;
    // Half the width along the segment's normal: from (0, 0) to (10, 0) with width 2 the offset is
    // (0, 1), and the quad spans y -1 to 1.
    const float nx = -dy / length * width / 2;
    const float ny = dx / length * width / 2;
    const PanelPoint quad[4] = {{from.x + nx, from.y + ny},
                                {to.x + nx, to.y + ny},
                                {to.x - nx, to.y - ny},
                                {from.x - nx, from.y - ny}};
    fillPolygon(canvas, colour, quad);
}

}  // namespace tolvar
