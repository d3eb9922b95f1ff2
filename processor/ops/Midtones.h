// Midtones: a power on each video channel inside 0..1; part of Basic Correction.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

struct MidtonesSettings {
    Flag midOn = 0;
    float midPow = 1;
    Table midTable{};

    bool atWork() const { return midOn != 0; }
};

void fillMidtones(const SettingsSource& source, MidtonesSettings& s);
void midtonesRun(const MidtonesSettings& s, Rgb* c, int count);
void packMidtones(const MidtonesSettings& s, PackedFrame& packed);

}  // namespace tolvar
