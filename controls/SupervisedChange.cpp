/*
 * Turns a changed popup or a pressed button, recognised by its key, into writes to other controls
 * through the same parameter list.
 */
#include "controls/SupervisedChange.h"

#include "controls/ControlLookup.h"

#include <algorithm>
#include <string>

namespace tolvar {

namespace {

constexpr double kHighestMaskMode = 2.0;

void keyReset(ParamList params) {
    for (int channel = 0; channel < kKeyChannelCount; ++channel) {
        setKeyOn(params, channel, true);
        setKeyRange(params, channel, 0.5, 0.0, 0.0);
    }
    selectedKeyPreset().exchange(kNoKeyPreset);
}

}  // namespace

void applySupervisedChange(ParamList params, int index) {
    // Host index 0 is the input layer and has no record; it would read position -1 below.
    if (index < 1 || index > kControlCount) return;
    const std::string& key = controlTable()[index - 1].name;
    if (key == "Key Mask") {
        // Choice 3 gives mode 2.0.
        const double mode = std::clamp(controlValue(params, index) - 1.0, 0.0, kHighestMaskMode);
        setControlValue(params, slot::KeyMaskMode, mode);
    } else if (key == "Key Reset") {
        keyReset(params);
    }
}

}  // namespace tolvar
