// The Look: a Cube file named by number, mixed in by Intensity (up to 200%); part of Creative.
#pragma once

#include "processor/PixelFunctions.h"

#include <memory>

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

struct LookSettings {
    int64_t lookNumber = 0;  // 0: none
    Flag creativeEnabled = 0;
    float lookMix = 1;
    std::shared_ptr<const Lut> lookLut;  // empty: off

    bool atWork() const { return lookLut != nullptr; }
};

// Fills the number and the mix and loads the LUT.
void fillLook(const SettingsSource& source, LookSettings& s);
// Whether the settings hold the LUT they name as the LUT cache hands it out now: a file may change on disk
// while the controls do not.
bool lookCurrent(const LookSettings& s);
// The Look at full strength through this LUT, as the snapshots preview a LUT the user has not chosen yet.
LookSettings lookPreview(std::shared_ptr<const Lut> lut);
void lookRun(const LookSettings& s, Rgb* c, int count);
void packLook(const LookSettings& s, PackedFrame& packed);

}  // namespace tolvar
