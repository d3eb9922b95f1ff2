/*
 * Darkens or brightens the picture outside a rounded outline. fillVignette turns controls and
 * frame geometry into the outline's extents, corner radii and feather; buildVignetteTables then
 * samples a grid of signed distances to that outline and a gain by luma. vigTau reads the grid at
 * a pixel's position, and vignetteRun turns such distances into weights that blend each pixel
 * towards its gained light. The order is therefore fill, build, then run or pack. Shape lengths
 * are in half-widths of the frame, and one quadrant of the grid serves all four by symmetry.
 */
#include "processor/ops/Vignette.h"

#include "controls/ControlTable.h"
#include "platform/Dispatch.h"
#include "processor/CardPacking.h"
#include "processor/PiecewiseLinear.h"
#include "processor/SettingsSource.h"
#include "processor/ops/ControlReading.h"
#include "processor/ops/EllipseOffsets.h"

namespace tolvar {

namespace {

// How much of a pixel's own colour stays, by absolute Amount: 1 scales the channels alike, less
// moves them towards grey, more pushes them away from it. Darkening by 1.5 lies midway between
// 1.42 and 1.73, at 1.575.
constexpr std::array<double, 7> kKeepKnots = {0, 0.5, 1, 2, 3, 4, 5};
constexpr std::array<double, 7> kKeepBrighten = {1.0, 0.85, 0.755, 0.6, 0.478, 0.36, 0.245};
constexpr std::array<double, 7> kKeepDarken = {1.0, 1.24, 1.42, 1.73, 2.03, 2.29, 2.55};

// The outline's size at Midpoint 0 and its growth over the Midpoint's range, in half-widths.
constexpr double kMidpointBase = 0.625;
constexpr double kMidpointSpan = 0.75;
constexpr double kCircleGrowth = 0.41421356237309515;  // sqrt 2 - 1
constexpr double kSquarestCorner = 0.1;                // the corner size at Roundness -100
constexpr double kLeastCorner = 1e-4;
constexpr double kLeastFeatherPixels = 2;

// Frame size in render pixels along one axis: the layer's size scaled by the downsample factor, or the
// render size when the host gives no layer size.
double frameExtent(int32_t layerSize, const DownsampleFactor& factor, int renderSize) {
    // A layer 1920 wide at scale 0.5 gives 960, even when only part of it is rendered.
    const double extent = layerSize > 0 ? layerSize * frameScaleOf(factor) : renderSize;
    return extent < 1 ? renderSize : extent;
}

constexpr std::array<double, 14> kVignetteLevels = {0, 0.1, 0.25, 0.5, 0.75, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5};
// Darkening: output video = v^P x D.
constexpr std::array<double, 14> kDarkenPower = {1.0,    1.1602, 1.2432, 1.3725, 1.4557, 1.5526, 1.6984,
                                                 1.8648, 1.9986, 2.1179, 2.2972, 2.3556, 2.503,  2.6577};
// At level 5 this takes white down to 0.3125.
constexpr std::array<double, 14> kDarkenScale = {1.0,    1.0053, 0.9968, 0.995,  0.9744, 0.9595, 0.8994,
                                                 0.8347, 0.7518, 0.658,  0.5709, 0.4726, 0.3876, 0.3125};
// Brightening: one curve per level, over these input video values; curve 0 is the identity.
constexpr std::array<double, 17> kBrightenInputs = {0,     0.031, 0.059, 0.102, 0.169, 0.251, 0.329, 0.4, 0.478,
                                                    0.549, 0.62,  0.698, 0.78,  0.851, 0.898, 0.949, 1};
constexpr std::array<std::array<double, 17>, 14> kBrightenCurves = {{
    kBrightenInputs,
    {0, 0.031, 0.067, 0.11, 0.184, 0.271, 0.353, 0.427, 0.51, 0.584, 0.655, 0.737, 0.812, 0.878, 0.925, 0.965, 1},
    {0, 0.035, 0.071, 0.118, 0.196, 0.286, 0.376, 0.451, 0.537, 0.608, 0.678, 0.761, 0.835, 0.898, 0.937, 0.973, 1},
    {0, 0.043, 0.082, 0.133, 0.22, 0.314, 0.404, 0.482, 0.569, 0.643, 0.714, 0.788, 0.859, 0.918, 0.953, 0.98, 1},
    {0, 0.051, 0.094, 0.149, 0.243, 0.341, 0.435, 0.514, 0.6, 0.675, 0.741, 0.816, 0.878, 0.929, 0.961, 0.984, 1},
    {0, 0.059, 0.11, 0.169, 0.267, 0.369, 0.463, 0.545, 0.631, 0.702, 0.769, 0.835, 0.898, 0.941, 0.969, 0.988, 1},
    {0, 0.082, 0.141, 0.212, 0.318, 0.427, 0.525, 0.604, 0.686, 0.753, 0.816, 0.875, 0.925, 0.961, 0.98, 0.992, 1},
    {0, 0.11, 0.18, 0.259, 0.376, 0.486, 0.588, 0.663, 0.741, 0.8, 0.855, 0.906, 0.949, 0.973, 0.988, 0.996, 1},
    {0, 0.149, 0.227, 0.314, 0.439, 0.553, 0.647, 0.722, 0.792, 0.843, 0.89, 0.933, 0.965, 0.984, 0.992, 0.996, 1},
    {0, 0.192, 0.282, 0.376, 0.502, 0.616, 0.706, 0.773, 0.835, 0.882, 0.918, 0.953, 0.976, 0.988, 0.996, 1, 1},
    {0, 0.243, 0.345, 0.443, 0.569, 0.678, 0.761, 0.82, 0.875, 0.914, 0.941, 0.969, 0.984, 0.992, 0.996, 1, 1},
    {0, 0.306, 0.412, 0.514, 0.639, 0.737, 0.812, 0.863, 0.906, 0.937, 0.961, 0.976, 0.988, 0.996, 1, 1, 1},
    {0, 0.373, 0.482, 0.584, 0.702, 0.792, 0.859, 0.898, 0.933, 0.957, 0.973, 0.984, 0.996, 0.996, 1, 1, 1},
    {0, 0.443, 0.557, 0.655, 0.761, 0.843, 0.894, 0.929, 0.953, 0.973, 0.984, 0.992, 0.996, 1, 1, 1, 1},
}};

Rgb vignettePx(const VignetteSettings& s, const Rgb& c, float vs) {
    // The ramp is centred on the outline: with a feather of 0.4, smooth01 gets 0 at distance -0.2,
    // 0.5 on the outline and 1 at 0.2.
    const float w = smooth01((vs + s.vHalf) * s.vInv);
    // Written as a negation so that a NaN weight also leaves the pixel as it was.
    if (!(w > 0)) return c;
    const Rgb l = toLight(c);
    const float Y = luma3(l);
    // The gain table is indexed by the fourth root of luma, which gives dark tones more entries:
    // luma 0.0001 reads at 0.1. buildVignetteGain has to sample with the matching fourth power.
    const float rho = readTable(s.vigGain.data(), kTableN, std::sqrt(std::sqrt(clamp01NaNToZero(Y))));
    Rgb out;
    for (int ch = 0; ch < 3; ++ch) {
        float f = rho * ((1 - s.vK) * Y + s.vK * l[ch]);
        if (!(f > 0)) f = 0;  // a negative channel, or NaN, leaves as black light
        out[ch] = lightToVideo(l[ch] + (f - l[ch]) * w);
    }
    return out;
}
}  // namespace

void fillVignette(const SettingsSource& source, VignetteSettings& s) {
    const HostGeometry& geometry = source.geometry;
    const ControlValues& values = source.values;
    const int renderWidth = source.renderWidth, renderHeight = source.renderHeight;
    const double amount = values.at(slot::VignetteAmount);
    s.vignette = checked(values, slot::VignetteOn) && amount != 0;
    if (!s.vignette) {
        // Assigns through the VignetteShape base, so only its members go back to their defaults.
        static_cast<VignetteShape&>(s) = {};
        return;
    }
    const double fw = frameExtent(geometry.layerWidth, geometry.downsampleX, renderWidth);
    const double fh = frameExtent(geometry.layerHeight, geometry.downsampleY, renderHeight);
    // In half-widths the frame's quadrant measures 1 by a.
    const double a = fh / fw;
    const double r = std::clamp(percent(values, slot::VignetteRoundness), -1.0, 1.0);
    // A Midpoint fraction of 0.5 gives 1, where the r = 0 ellipse touches the frame's edges.
    const double m = kMidpointBase + kMidpointSpan * percent(values, slot::VignetteMidpoint);
    double extentX, extentY, cx, cy, growth;
    if (r >= 0) {  // an ellipse that becomes a circle at r = 1
        // At r = 1 both extents equal (1 + a) / 2 * m; for a = 0.5 that is 0.75 * m each.
        const double t = 0.5 * r * (1 - a);
        extentX = (1 - t) * m;
        extentY = (t + a) * m;
        cx = extentX;
        cy = extentY;
        growth = 1 + r * kCircleGrowth;
    } else if (r >= -0.5) {
        // The horizontal radius shrinks from the full extent near r = 0 to extentY at r = -0.5,
        // where the corners are circular and straight edges join them.
        extentY = a * m;
        extentX = (1 - a) + extentY;
        cx = (extentY - extentX) * (-2 * r) + extentX;
        cy = extentY;
        growth = 1;
    } else {
        // g falls from a at r = -0.5 to kSquarestCorner at r = -1. At the start it gives the same
        // extents and corners as the branch above, so the outline does not jump there.
        const double g = a + (kSquarestCorner - a) * 2 * (-0.5 - r);
        extentY = a - (1 - m) * g;
        cx = cy = g * m;
        extentX = (1 - a) + extentY;
        growth = g / a;
    }
    // The lower bound keeps the feather above 0, as vInv divides by it.
    const double feather = std::max(m * percent(values, slot::VignetteFeather) * growth, kLeastFeatherPixels / fw);
    s.vExtentX = static_cast<float>(extentX);
    s.vExtentY = static_cast<float>(extentY);
    // A radius is limited to its extent, then kept above 0 for the corner distances.
    s.vCornerX = static_cast<float>(std::max(std::min(cx, extentX), kLeastCorner));
    s.vCornerY = static_cast<float>(std::max(std::min(extentY, cy), kLeastCorner));
    s.vAspect = static_cast<float>(a);
    // Added to a pixel index, this gives the pixel centre's distance from the frame's centre: with
    // origin 0 and width 1920, pixel 0 lands at -959.5, which vScale turns into about -0.9995.
    s.vOffX = static_cast<float>(0.5 - geometry.originX - 0.5 * fw);
    s.vOffY = static_cast<float>(0.5 - geometry.originY - 0.5 * fh);
    s.vScale = static_cast<float>(2 / fw);
    // Rescales a height in half-widths so that the frame's edge, at a, falls on the last grid row.
    s.vTauV = static_cast<float>(kVigGridRowN / a);
    s.vHalf = static_cast<float>(feather / 2);
    s.vInv = static_cast<float>(1 / feather);
    s.vAmount = static_cast<float>(amount);
    s.vK = static_cast<float>(piecewiseLinear(kKeepKnots, amount >= 0 ? kKeepBrighten : kKeepDarken,
                                              std::fabs(amount)));
}

void buildVignetteTables(VignetteSettings& s) {
    if (!s.vignette) return;
    buildVignetteGrid(s);
    buildVignetteGain(s);
}

void buildVignetteGrid(VignetteSettings& settings) {
    const double extentX = settings.vExtentX;
    const double extentY = settings.vExtentY;
    const double cx = settings.vCornerX;
    const double cy = settings.vCornerY;
    const bool circular = cx == cy;
    // Rows on every core: the corner's Newton solves make this the dearest table of a cold frame.
    platform::parallelFor(kVigGridRowN + 1, [&](size_t row) {
        const int i = static_cast<int>(row);
        const double y = static_cast<double>(i) / kVigGridRowN * settings.vAspect;
        const double e = y - (extentY - cy);  // how far the row reaches into the corner zone
        const double ey = y - extentY;
        std::array<double, kVigGridColumnN + 1> f, ellipse;
        int firstInCorner = kVigGridColumnN + 1;
        // Walks down so that firstInCorner ends on the lowest column inside the corner zone. With
        // none, it stays one past the last column and the solve below gets a count of 0.
        for (int j = kVigGridColumnN; j >= 0; --j) {
            f[j] = static_cast<double>(j) / kVigGridColumnN - (extentX - cx);
            if (f[j] > 0) firstInCorner = j;
        }
        // Only these rows fill ellipse; the last distance branch, its sole reader, is reached
        // under the same conditions.
        const bool solved = e > 0 && !circular;
        if (solved)
            ellipseOffsets(f.data() + firstInCorner, e, cx, cy, kVigGridColumnN + 1 - firstInCorner,
                           ellipse.data() + firstInCorner);
        for (int j = 0; j <= kVigGridColumnN; ++j) {
            const double x = static_cast<double>(j) / kVigGridColumnN;
            double distance;
            // Distances are negative inside the outline. Away from the corner the nearer straight
            // edge decides; in a circular corner it is the distance to the corner's centre less
            // the radius, so offsets 0.3 and 0.4 with radius 0.3 give 0.2.
            if (e <= 0)
                distance = f[j] > 0 ? x - extentX : std::max(ey, x - extentX);
            else if (f[j] <= 0)
                distance = ey;
            else if (circular)
                distance = std::sqrt(f[j] * f[j] + e * e) - cx;
            else
                distance = ellipse[j];
            // Each task writes only its own row and keeps its scratch arrays local, so the rows
            // need no locking.
            settings.vigGrid[i][j] = static_cast<float>(distance);
        }
    });
}

void buildVignetteGain(VignetteSettings& settings) {
    const double amount = settings.vAmount;
    const double a = std::fabs(amount);
    const bool darken = amount < 0;
    // Brightening blends two neighbouring level curves.
    int e = 0;
    while (e < 12 && a > kVignetteLevels[e + 1]) ++e;
    // e stops at 12 so that e + 1 is still a curve. Amount 0.6 gives e = 3 and c = 0.4, so 60% of
    // curve 3 and 40% of curve 4; beyond level 5 the clamp holds the last curve.
    const double c = clamp01NaNToZero((a - kVignetteLevels[e]) / (kVignetteLevels[e + 1] - kVignetteLevels[e]));
    const double power = piecewiseLinear(kVignetteLevels, kDarkenPower, a);
    const double scale = piecewiseLinear(kVignetteLevels, kDarkenScale, a);
    // Takes luma to video, applies the tone change, returns to light and divides by the input, so
    // luma must be above 0.
    const auto gainAt = [&](double luma) {
        const double v = std::pow(luma, kInverseGamma);
        const double out = darken ? std::pow(v, power) * scale
                                  : (1 - c) * piecewiseLinear(kBrightenInputs, kBrightenCurves[e], v) +
                                        c * piecewiseLinear(kBrightenInputs, kBrightenCurves[e + 1], v);
        return std::pow(std::max(0.0, out), kGammaWidened) / luma;
    };
    // Entry 0 stands for luma 0, which cannot be divided by; brightening samples a tiny luma
    // instead.
    settings.vigGain[0] = darken ? 0.0f : static_cast<float>(gainAt(std::ldexp(1.0, -48)));
    for (int k = 1; k <= kTableN; ++k) {
        const double root = static_cast<double>(k) / kTableN;
        // Undoes the reader's fourth root: the middle entry is the gain for luma 0.0625.
        settings.vigGain[k] = static_cast<float>(gainAt(root * root * root * root));
    }
}

float vigColumnPosition(const VignetteSettings& s, float x) {
    // The absolute value folds left onto right, and the limit holds positions beyond the frame at
    // the last column.
    return std::min(std::fabs((x + s.vOffX) * s.vScale), 1.0f) * static_cast<float>(kVigGridColumnN);
}

float vigRowPosition(const VignetteSettings& s, float y) {
    return std::min(std::fabs((y + s.vOffY) * s.vScale) * s.vTauV, static_cast<float>(kVigGridRowN));
}

float vigTauAt(const VignetteSettings& s, float au, float av) {
    // Capped one short so the next column exists; at the far edge the fraction becomes 1 and reads
    // the last column exactly.
    const int i = std::min(static_cast<int>(au), kVigGridColumnN - 1);
    const int j = std::min(static_cast<int>(av), kVigGridRowN - 1);
    const float fu = au - static_cast<float>(i);
    const float fv = av - static_cast<float>(j);
    const auto& g = s.vigGrid;
    // The grid is stored row first, so j leads. This blends along two neighbouring rows, and the
    // return blends between them.
    const float a = g[j][i] + (g[j][i + 1] - g[j][i]) * fu;
    const float b = g[j + 1][i] + (g[j + 1][i + 1] - g[j + 1][i]) * fu;
    return a + (b - a) * fv;
}

float vigTau(const VignetteSettings& s, float x, float y) {
    return vigTauAt(s, vigColumnPosition(s, x), vigRowPosition(s, y));
}
void vignetteRun(const VignetteSettings& s, Rgb* c, const float* vs, int count) {
    // vs holds one signed distance per pixel, in the grid's half-width units.
    for (int i = 0; i < count; ++i) c[i] = vignettePx(s, c[i], vs[i]);
}

void packVignette(const VignetteSettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    g.vignette = s.vignette;
    g.vOffX = s.vOffX;
    g.vOffY = s.vOffY;
    g.vScale = s.vScale;
    g.vTauV = s.vTauV;
    g.vHalf = s.vHalf;
    g.vInv = s.vInv;
    g.vK = s.vK;
    g.vtNU = kVigGridColumnN;
    g.vtNV = kVigGridRowN;
}

void packVignetteTables(const VignetteSettings& s, PackedFrame& packed) {
    // The offsets are set only while the vignette is on, and the tables must be built by then.
    if (!s.vignette) return;
    packed.gp.oVig = packed.append(s.vigGrid);
    packed.gp.oVigGain = packed.append(s.vigGain);
}

}  // namespace tolvar
