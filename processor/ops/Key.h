// The HSL key: its ranges, a weight 0..1 per pixel from the colour the colour steps leave, the mask view, and
// the whole-frame mask with its refinement (box blurs and an edge step) for Key Denoise and Key Blur.
#pragma once

#include "processor/PixelFunctions.h"

#include <cstddef>
#include <vector>

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

struct KeySettings {
    Flag keyAll = 0;  // every pixel keyed fully: no range narrows the key and it is not inverted
    Flag showMask = 0;
    Flag invert = 0;
    int32_t maskMode = 0;
    std::array<Flag, 3> keyOn{};  // hue, saturation, luma
    Float3 keyLo{};
    Float3 keyHi{};
    Float3 keyLs{};
    Float3 keyHs{};
    int32_t keyBlurRadius = 0;
    int32_t keyDenoisePasses = 0;
    float keyDenoiseEdge = 0;
    Flag collapsed = 0;  // an enabled range collapsed: it takes no value at all
};

// Fills the ranges and the mask refinement.
void fillKey(const SettingsSource& source, KeySettings& s);
// Whether the key's mask is blurred or denoised over the whole frame before it is used.
bool keyNeedsRefining(const KeySettings& s);

// How the whole-frame mask is refined, by the processor and the card alike: denoise passes of a blur of radius
// kDenoiseRadius, then the edge step, then the blur.
struct MaskRefinement {
    static constexpr int kDenoiseRadius = 1;
    int32_t denoisePasses = 0;
    float denoiseEdge = 0;
    int32_t blurRadius = 0;
    // The edge step's window: edge / 2 .. 1 - edge / 2.
    float edgeLow() const { return 0.5f * denoiseEdge; }
    float edgeHigh() const { return 1 - edgeLow(); }
};
MaskRefinement maskRefinement(const KeySettings& s);
// The shown mask: the colour under the weight (Color/Gray, Color/Black) or the weight itself (White/Black).
Rgb shownMask(const KeySettings& s, const Rgb& c, float m);
void packKey(const KeySettings& s, PackedFrame& packed);

// The key weight of a stage-A colour (video values).
float keyOf(const KeySettings& s, const Rgb& c);
// A hue range "full" when it covers the circle: a grey pixel is not excluded by it.
inline bool hueRangeFull(float lo, float hi) { return lo <= hi ? hi - lo >= kFullHueRange : lo - hi <= kFullHueGap; }

// A frame's mask buffer, held by the caller: width x height weights, row-major.
struct MaskBuffer {
    float* values;
    int width;
    int height;
    float* row(int y) const { return values + static_cast<size_t>(y) * static_cast<size_t>(width); }
};

// Box filter of radius R applied twice (across, then down), in place on the mask; nothing when R <= 0.
void boxBlur(const MaskBuffer& mask, int radius);

// Denoise blurs, the edge step (m = smooth01((m - lo) / (hi - lo)) on the denoised mask) and the key blur, in
// that order, each over the whole frame.
void refineMask(const MaskRefinement& refinement, const MaskBuffer& mask);

// The same refinement going down the frame as the mask pass fills it: rows handed over from the top come back
// refined, each as soon as the rows below it within the refinement's reach are there, with refineMask's bits.
// Each blur holds only a few rows of its own beside the mask.
class MaskRefiner {
public:
    MaskRefiner(const MaskRefinement& refinement, const MaskBuffer& mask);
    ~MaskRefiner();
    MaskRefiner(const MaskRefiner&) = delete;
    MaskRefiner& operator=(const MaskRefiner&) = delete;
    // Rows above `ready` hold the mask pass's weights; returns the row above which the mask is refined (the
    // frame's height once ready is).
    int advance(int ready);
    // How many rows the refined ones trail the ready ones by, at most, before the bottom of the frame.
    int lag() const;

private:
    struct Box;
    MaskBuffer mask_;
    std::vector<Box> boxes_;
};

}  // namespace tolvar
