// USER_CHANGED_PARAM: a picked colour becomes key ranges or curve handles, the mask popup drives the
// hidden mask mode, the reset button resets the key. Every change ends with a panel refresh.
#include "controls/ControlEditing.h"
#include "controls/ControlLookup.h"
#include "controls/ControlTable.h"
#include "controls/SupervisedChange.h"
#include "diagnostics/Log.h"
#include "host/HostCommands.h"
#include "maths/Clamp.h"
#include "processor/Curves.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace tolvar {

namespace {

constexpr int kDarkGreyLimit = 64;  // greys darker than this carry no usable colour
constexpr double kSelectorSpacing = 0.07;
constexpr double kSelectorNearness = 0.01;
constexpr int kSelectorSamples = 1001;

struct KeyWidths {
    double halfWidth, softness;
};
constexpr KeyWidths kSetColorWidths[kKeyChannelCount] = {{0.04, 0.03}, {0.15, 0.1}, {0.2, 0.1}};
constexpr double kChannelMargin[kKeyChannelCount] = {0.02, 0.075, 0.1};

double pickedValue(const ColorReading& r, int channel) {
    switch (channel) {
        case KeyHue: return r.hue;
        case KeySaturation: return r.saturation;
        default: return r.luma;
    }
}

// The picked value as the range sees it: for hue, the copy nearest the range's centre.
double valueInRange(const ColorReading& r, int channel, const KeyRange& k) {
    return channel == KeyHue ? k.centre + wrapSigned(r.hue - k.centre) : pickedValue(r, channel);
}

void keySetColor(ParamList params, const ColorReading& r) {
    for (int channel = 0; channel < kKeyChannelCount; ++channel) {
        setKeyOn(params, channel, true);
        setKeyRange(params, channel, pickedValue(r, channel), kSetColorWidths[channel].halfWidth,
                    kSetColorWidths[channel].softness);
    }
    selectedKeyPreset().exchange(kNoKeyPreset);
}

void keyAddColor(ParamList params, const ColorReading& r) {
    for (int channel = 0; channel < kKeyChannelCount; ++channel) {
        const KeyRange k = readKeyRange(params, channel);
        if (k.empty()) continue;
        const double v = valueInRange(r, channel, k);
        const double m = kChannelMargin[channel];
        const double lo = std::min(k.centre - k.halfWidth, v - m);
        const double hi = std::max(k.centre + k.halfWidth, v + m);
        setKeyRange(params, channel, (lo + hi) / 2, (hi - lo) / 2, k.softness);
    }
}

// Narrows the one channel that loses least so the picked colour leaves the key. The hue, when it has a
// range, always wins; a colour outside any non-empty range leaves everything as it is.
void keyRemoveColor(ParamList params, const ColorReading& r) {
    int best = -1;
    double bestScore = 2.0;
    double bestLo = 0, bestHi = 0, bestSoft = 0;
    for (int channel = 0; channel < kKeyChannelCount; ++channel) {
        const KeyRange k = readKeyRange(params, channel);
        if (k.empty()) continue;
        const double m = kChannelMargin[channel];
        double lo = k.centre - k.halfWidth;
        double hi = k.centre + k.halfWidth;
        const double v = valueInRange(r, channel, k);
        if (v < lo - k.softness || v > hi + k.softness) return;
        const double full = (hi - lo) + 2 * k.softness;
        if (hi - v <= v - lo) hi = std::max(v - m, lo);
        else lo = std::min(v + m, hi);
        const double soft = std::min(k.softness, m);
        const double score = channel == KeyHue ? -1.0 : full > 0 ? (full - ((hi - lo) + 2 * soft)) / full : 1.0;
        if (score < bestScore) {
            best = channel;
            bestScore = score;
            bestLo = lo;
            bestHi = hi;
            bestSoft = soft;
        }
    }
    if (best >= 0) setKeyRange(params, best, (bestLo + bestHi) / 2, (bestHi - bestLo) / 2, bestSoft);
}

// Adds up to three handles on hue curve j around the picked colour; they lie on the curve, so its shape stays.
void selectCurvePoints(ParamList params, int curve, const ColorReading& r) {
    const bool hueAxis = curve < 3;
    double x = curve == 3 ? r.luma : curve == 4 ? r.boxSaturation : r.hueInLight - 0.5;
    if (hueAxis) x -= std::floor(x);
    CurvePoints points = readHueCurvePoints(params, curve);
    const std::vector<float> table = sampleHueCurve(readHueCurvePoints(params, curve), curve, kSelectorSamples);
    for (double p : {x - kSelectorSpacing, x, x + kSelectorSpacing}) {
        p = hueAxis ? p - std::floor(p) : clamp01KeepNaN(p);
        const bool taken = std::any_of(points.begin(), points.end(),
                                       [p](const CurvePoint& point) { return std::fabs(point.x - p) < kSelectorNearness; });
        if (static_cast<int>(points.size()) >= kCurvePointMax || taken) continue;
        const long t = std::clamp(std::lround(p * (kSelectorSamples - 1)), 0L, static_cast<long>(kSelectorSamples - 1));
        points.push_back({p, table[t]});
    }
    sortByX(points);
    writeHueCurvePoints(params, curve, points);
}

// Hue curve j whose selector has this key, or -1.
int selectorCurve(std::string_view key) {
    for (int j = 0; j < kHueCurveCount; ++j)
        if (key == std::string(kHueCurveWords[j]) + " Selector") return j;
    return -1;
}

// Greys say nothing about a hue, so the hue-axis selectors ignore them; very dark greys say nothing at all.
bool greyLeftAlone(PF_Pixel color, std::string_view key) {
    if (color.red != color.green || color.green != color.blue) return false;
    const int curve = selectorCurve(key);
    return color.red < kDarkGreyLimit || (curve >= 0 && curve < 3);
}

void actOnColor(ParamList params, std::string_view key, PF_Pixel color) {
    const ColorReading reading = readColor(color);
    if (key == "Key Set Color") keySetColor(params, reading);
    else if (key == "Key Add Color") keyAddColor(params, reading);
    else if (key == "Key Remove Color") keyRemoveColor(params, reading);
    else if (const int curve = selectorCurve(key); curve >= 0) selectCurvePoints(params, curve, reading);
}

}  // namespace

PF_Err userChangedParam(const PF_InData* in, PF_OutData* out, PF_ParamDef* params[],
                        const PF_UserChangedParamExtra* extra) {
    if (in == nullptr || out == nullptr || params == nullptr || extra == nullptr) return PF_Err_NONE;
    const int index = extra->param_index;
    if (index < 1 || index > kControlCount || params[index] == nullptr) return PF_Err_NONE;
    const std::string& key = controlTable()[index - 1].name;
    logUi("changed: %s", key.c_str());

    const PF_ParamDef& changed = *params[index];
    if (changed.param_type == PF_Param_COLOR) {
        const PF_Pixel color = changed.u.cd.value;
        const bool leftAlone = greyLeftAlone(color, key);
        if (leftAlone) logUi("  (a gray %d left alone)", color.red);
        logUi("picked for %s: a %d r %d g %d b %d", key.c_str(), color.alpha, color.red, color.green, color.blue);
        if (!leftAlone) actOnColor(params, key, color);
    } else {
        applySupervisedChange(params, index);
    }
    out->out_flags |= PF_OutFlag_REFRESH_UI;
    return PF_Err_NONE;
}

}  // namespace tolvar
