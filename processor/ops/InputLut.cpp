/*
 * Turns the LUT number in the controls into a shared, loaded LUT, which is then applied to pixels
 * in place or packed for the card, and is left empty while Basic Correction is off.
 */
#include "processor/ops/InputLut.h"

#include "controls/ControlTable.h"
#include "lut/Lut.h"
#include "lut/LutCache.h"
#include "processor/CardPacking.h"
#include "processor/SettingsSource.h"
#include "processor/ops/ControlReading.h"

namespace tolvar {

namespace {

constexpr double kLutNumberEnd = 2e9;

std::shared_ptr<const Lut> lutNamedBy(const InputLutSettings& s) {
    return s.basicEnabled ? loadLut(s.inputLutNumber) : nullptr;
}

}  // namespace

// 0.5 rounds to 1, while 0.49 and NaN, which fails the comparisons, give 0.
int64_t lutNumberOf(double value) { return value >= 0.5 && value < kLutNumberEnd ? std::llround(value) : 0; }

void fillInputLut(const SettingsSource& source, InputLutSettings& s) {
    const ControlValues& values = source.values;
    s.inputLutNumber = lutNumberOf(values.at(slot::InputLut));
    s.basicEnabled = checked(values, slot::BasicOn);
    s.inputLut = lutNamedBy(s);
}

// Compares pointers, not contents; two empty ones count as current.
bool inputLutCurrent(const InputLutSettings& s) { return lutNamedBy(s) == s.inputLut; }

void inputLutRun(const InputLutSettings& s, Rgb* c, int count) {
    // Needs a loaded LUT, so call this only while atWork() holds.
    for (int i = 0; i < count; ++i) c[i] = lutApply(*s.inputLut, c[i]);
}

void packInputLut(const InputLutSettings& s, PackedFrame& packed) {
    if (!s.inputLut) return;
    packed.inputLut = s.inputLut;
    GP& g = packed.gp;
    g.inOn = 1;
    packLutAxes(*s.inputLut, g.in1, g.in3, g.inLo1, g.inK1, g.inLo3, g.inK3);
}

}  // namespace tolvar
