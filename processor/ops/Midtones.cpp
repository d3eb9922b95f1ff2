/*
 * Turns the Midtones control into a power and samples that power into a table. midtonesRun sends
 * each channel through the table, so fillMidtones has to run first. Packing passes on the power
 * without the table.
 */
#include "processor/ops/Midtones.h"

#include "controls/ControlTable.h"
#include "processor/CardPacking.h"
#include "processor/SettingsSource.h"
#include "processor/ops/ControlReading.h"

namespace tolvar {

namespace {

constexpr float kMidtonesStops = -0.6f;  // midtone power, in stops per full Midtones

void buildMidTable(MidtonesSettings& s) {
    for (int i = 0; i < kTableN; ++i) s.midTable[i] = std::pow(static_cast<float>(i) / kTableN, s.midPow);
    // The loop stops short of this end entry; 1 to any power is 1.
    s.midTable[kTableN] = 1;
}

}  // namespace

void fillMidtones(const SettingsSource& source, MidtonesSettings& s) {
    const ControlValues& values = source.values;
    s.midOn = 0;
    s.midPow = 1;
    if (!checked(values, slot::BasicOn)) return;
    const double midtones = values.at(slot::Midtones);
    s.midOn = midtones != 0;
    if (s.midOn) {
        // Midtones 100 gives 2^-0.6, about 0.66, lifting 0.5 to about 0.63.
        s.midPow = static_cast<float>(std::exp2(kMidtonesStops * (midtones / 100)));
        buildMidTable(s);
    }
}

void midtonesRun(const MidtonesSettings& s, Rgb* c, int count) {
    for (int i = 0; i < count; ++i)
        for (float& channel : c[i]) channel = through(s.midTable.data(), channel);
}

// The card raises to the power itself; off reads as power 1.
void packMidtones(const MidtonesSettings& s, PackedFrame& packed) { packed.gp.midPow = s.midOn ? s.midPow : 1.0f; }

}  // namespace tolvar
