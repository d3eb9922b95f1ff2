// The colour wheels: lift, midtone power and gain per channel from the shadows, midtones and highlights
// wheels, with a soft knee on highlights; read from one table per channel over video -0.25..2.0.
#pragma once

#include "processor/PixelFunctions.h"
#include "processor/StageConstants.h"

namespace tolvar {

struct ControlValues;
struct SettingsSource;
struct PackedFrame;
namespace slot {
struct WheelSet;
}

constexpr int kWheelTableSize = kWheelTableN + 1;
using WheelTable = std::array<float, kWheelTableSize>;

struct WheelsSettings {
    Flag wheels = 0;
    Float3 lift{};
    Float3 gammaPow{};
    Float3 gainW{};
    std::array<WheelTable, 3> wheelTable{};

    bool atWork() const { return wheels != 0; }
};

void fillWheels(const SettingsSource& source, WheelsSettings& s);
// Builds the tables of wheels at work; nothing while they are off.
void buildWheelTables(WheelsSettings& s);
void wheelsRun(const WheelsSettings& s, Rgb* c, int count);
void packWheels(const WheelsSettings& s, PackedFrame& packed);
// The channel's table, packed in turn with the RGB curves' table of the same channel.
void packWheelTable(const WheelsSettings& s, int channel, PackedFrame& packed);

// One channel of the colour wheels; the tables sample it, the step calls it outside their range.
float wheelSlow(float lift, float gammaPow, float gainW, float x);

// The colour direction of a wheel position: a hue, minus its luma, scaled by the radius (at most 1).
Float3 wheelDirection(double wheelX, double wheelY);

struct WheelNumbers {
    Float3 lift, power, gain;
    bool neutral() const {
        for (int c = 0; c < 3; ++c)
            if (lift[c] != 0 || power[c] != 1 || gain[c] != 1) return false;
        return true;
    }
};

// The shadows, midtones and highlights wheels of a set: the colour wheels' own, or the HSL correction's three
// wheels, which read the same way.
WheelNumbers wheelNumbers(const ControlValues& values, const slot::WheelSet& set);

}  // namespace tolvar
