// The software painting surface of the custom controls: RGB floats at device resolution, addressed in
// panel units, and the few primitives every control is painted with.
#pragma once

#include "maths/Clamp.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tolvar {

struct Rgb {
    float r = 0;
    float g = 0;
    float b = 0;
};

constexpr Rgb gray(float v) { return {v, v, v}; }

// Coverages and colour channels are cut to 0..1.
inline Rgb clamp01KeepNaN(Rgb c) { return {clamp01KeepNaN(c.r), clamp01KeepNaN(c.g), clamp01KeepNaN(c.b)}; }

// A value in turns taken into 0..1 (hues, key centres).
inline double wrap01(double v) { return v - std::floor(v); }

// The fully saturated colour of hue h in turns: red at 0, green at 1/3, blue at 2/3.
inline Rgb pureHue(float h) {
    return {clamp01KeepNaN(std::fabs(6 * h - 3) - 1), clamp01KeepNaN(2 - std::fabs(6 * h - 2)), clamp01KeepNaN(2 - std::fabs(6 * h - 4))};
}

struct PanelPoint {
    float x = 0;
    float y = 0;
};

// A control's frame in panel units: left, top, width, height.
struct PanelFrame {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

class Canvas {
public:
    // width x height device pixels showing the panel from (originX, originY) at scale device pixels per unit,
    // every pixel the given colour.
    Canvas(int32_t width, int32_t height, float scale, float originX, float originY, Rgb fill);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    float scale() const { return scale_; }
    float originX() const { return originX_; }
    float originY() const { return originY_; }

    Rgb pixel(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
    // Moves the pixel towards c by the coverage a (nothing where a <= 0, all the way from a = 1).
    void blend(int32_t x, int32_t y, Rgb c, float a);

    // Device position of a panel coordinate.
    float deviceX(float x) const { return (x - originX_) * scale_; }
    float deviceY(float y) const { return (y - originY_) * scale_; }

private:
    int32_t width_;
    int32_t height_;
    float scale_;
    float originX_;
    float originY_;
    std::vector<Rgb> pixels_;
};

// Coverage: the overlap of each device pixel with the rectangle, times alpha.
void fillRect(Canvas& canvas, Rgb colour, float x, float y, float w, float h, float alpha = 1);

// A disc of the radius around (cx, cy) with an anti-aliased edge; a hole > 0 leaves the inside out (a ring).
void fillDisc(Canvas& canvas, Rgb colour, float cx, float cy, float hole, float radius, float alpha = 1);

// 16 samples a device pixel, inside by the even-odd rule over the closed polygon.
void fillPolygon(Canvas& canvas, Rgb colour, std::span<const PanelPoint> points, float alpha = 1);

// The quadrilateral of the given width around the segment; nothing for a segment of length 0.
void strokeSegment(Canvas& canvas, Rgb colour, PanelPoint from, PanelPoint to, float width);

// A label drawn by the host's text call after the image.
struct TextItem {
    static constexpr size_t kMostCharacters = 31;
    std::string text;
    float x = 0;
    float y = 0;  // the baseline; below 0, the text's top lies at -y
    bool centred = false;
    Rgb colour;
};
using TextItems = std::vector<TextItem>;

}  // namespace tolvar
