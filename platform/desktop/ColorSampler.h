// The desktop's colour sampler: the user picks a colour anywhere on the screen, or cancels.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tolvar::platform {

using Rgb = std::array<double, 3>;

// A picked colour as the colour system reports it: in sRGB (none when it cannot be converted) and in
// the main screen's own colour space (none when the screen has none).
struct SampledColor {
    std::optional<Rgb> srgb;
    std::optional<Rgb> device;
};

// Called once, on the main thread: the picked colour, or none when the user cancelled.
using SampleHandler = std::function<void(const std::optional<SampledColor>&)>;

class ColorSampler {
public:
    virtual ~ColorSampler() = default;
    // Shows the sampler and returns at once; the handler runs later through the main queue.
    virtual void show(SampleHandler onSelection) = 0;
};

using ColorSamplerMaker = std::function<std::unique_ptr<ColorSampler>()>;

// The X11 sampler: a crosshair grabs the pointer; a left click picks the root window's pixel under it
// (X has no colour management, so both triples are the pixel's values); Escape or any other button
// cancels. Without a display it cancels at once.
std::unique_ptr<ColorSampler> makeScreenColorSampler();

}  // namespace tolvar::platform
