// Colour picking for the companion: a request file claimed by one loaded copy of the effect, the
// desktop's colour sampler shown on the main thread, the answer written back as files.
#pragma once

#include "platform/desktop/ColorSampler.h"

#include <memory>
#include <optional>
#include <string>

namespace tolvar {

constexpr double kPickRequestWindowMs = 5000;  // older requests are stale; newer ones come from a clock far ahead

// Checks for a pending request once per rendered frame (both render paths), after the frame's live
// values are applied and its render is logged. Uses this copy's picker on the cache folder.
void pollPickRequest();

class ColorPicker {
public:
    ColorPicker(std::string folder, platform::ColorSamplerMaker makeSampler);
    ColorPicker(const ColorPicker&) = delete;
    ColorPicker& operator=(const ColorPicker&) = delete;

    // Claims and checks a request; a good one queues startColorSampler on the main thread. Any thread.
    void poll(double nowMs);

    // The name a request is renamed to when this picker claims it: unique per process and per picker.
    const std::string& claimedPath() const { return claimedPath_; }

    // Main thread only, as is activeSampler.
    void startColorSampler(const std::string& token);
    void finishColorPick(const std::string& resultPath, const std::optional<platform::SampledColor>& color);
    bool samplerShown() const { return activeSampler_ != nullptr; }

private:
    const std::string folder_;
    const std::string claimedPath_;
    const platform::ColorSamplerMaker makeSampler_;
    std::unique_ptr<platform::ColorSampler> activeSampler_;
};

// The wall clock in milliseconds since 1970, as requests carry it.
double nowMilliseconds();

}  // namespace tolvar
