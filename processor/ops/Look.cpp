/*
 * Resolves the Look's number to a shared LUT and blends each pixel with its LUT reading. fillLook
 * and lookCurrent use the same lookup, so comparing their pointers shows whether the held LUT has
 * been replaced. lookRun dereferences the LUT unchecked, so it needs settings that are at work.
 */
#include "processor/ops/Look.h"

#include "controls/ControlTable.h"
#include "lut/Lut.h"
#include "lut/LutCache.h"
#include "processor/CardPacking.h"
#include "processor/SettingsSource.h"
#include "processor/ops/ControlReading.h"
#include "processor/ops/InputLut.h"

namespace tolvar {

namespace {

constexpr double kMostLookMix = 2.0;  // Intensity 200%

std::shared_ptr<const Lut> lutNamedBy(const LookSettings& s) {
    return s.creativeEnabled && s.lookMix != 0 ? loadLut(s.lookNumber) : nullptr;
}

}  // namespace

void fillLook(const SettingsSource& source, LookSettings& s) {
    const ControlValues& values = source.values;
    s.lookNumber = lutNumberOf(values.at(slot::Look));
    const double intensity = percent(values, slot::Intensity);
    s.lookMix = intensity > 0 ? static_cast<float>(std::min(intensity, kMostLookMix)) : 0.0f;
    s.creativeEnabled = checked(values, slot::CreativeOn);
    // Comes last because the lookup reads the number, mix and flag set above.
    s.lookLut = lutNamedBy(s);
}

bool lookCurrent(const LookSettings& s) { return lutNamedBy(s) == s.lookLut; }

LookSettings lookPreview(std::shared_ptr<const Lut> lut) {
    LookSettings s;
    s.lookLut = std::move(lut);
    return s;
}

void lookRun(const LookSettings& s, Rgb* c, int count) {
    // A mix above 1 extrapolates past the LUT: at 2, a channel of 0.5 that reads 0.6 ends at 0.7.
    for (int i = 0; i < count; ++i) c[i] = lerp(c[i], lutApply(*s.lookLut, c[i]), s.lookMix);
}

void packLook(const LookSettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    if (s.lookLut) {
        packed.look = s.lookLut;
        g.lookOn = 1;
        packLutAxes(*s.lookLut, g.look1, g.look3, g.lookLo1, g.lookK1, g.lookLo3, g.lookK3);
    }
    g.lookMix = s.lookMix;
}

}  // namespace tolvar
