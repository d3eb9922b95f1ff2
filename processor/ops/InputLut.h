// The Input LUT: a Cube file named by number, applied whole after the log view; part of Basic Correction.
#pragma once

#include "processor/PixelFunctions.h"

#include <memory>

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

struct InputLutSettings {
    int64_t inputLutNumber = 0;  // 0: none
    Flag basicEnabled = 0;
    std::shared_ptr<const Lut> inputLut;  // empty: off

    bool atWork() const { return inputLut != nullptr; }
};

// Fills the number and loads the LUT.
void fillInputLut(const SettingsSource& source, InputLutSettings& s);
// Whether the settings hold the LUT they name as the LUT cache hands it out now: a file may change on disk
// while the controls do not.
bool inputLutCurrent(const InputLutSettings& s);
void inputLutRun(const InputLutSettings& s, Rgb* c, int count);
void packInputLut(const InputLutSettings& s, PackedFrame& packed);

// A LUT is named by a whole number from 1; anything else, or a number past the last, names none.
int64_t lutNumberOf(double value);

}  // namespace tolvar
