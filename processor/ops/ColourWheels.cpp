/*
 * Turns the shadows, midtones and highlights wheels into a lift, a power and a gain per channel
 * and applies them to video values. fillWheels works out the numbers and whether the wheels do
 * anything, buildWheelTables then samples wheelSlow into one table per channel, and wheelsRun
 * interpolates in those tables, calling wheelSlow directly for values outside them. The tables
 * must be rebuilt after the numbers change, or table reads and direct calls would disagree.
 */
#include "processor/ops/ColourWheels.h"

#include "controls/ControlTable.h"
#include "platform/Dispatch.h"
#include "processor/CardPacking.h"
#include "processor/SettingsSource.h"
#include "processor/StageConstants.h"
#include "processor/ops/ControlReading.h"

#include <numbers>

namespace tolvar {

namespace {

// How far a wheel moves lift, midtone power and gain, per unit of colour direction and of level.
constexpr float kLiftPerDirection = 0.5f;
constexpr float kLiftPerLevel = 0.25f;
constexpr float kPowerPerDirection = 0.975f;
constexpr float kLeastPower = 0.05f;
constexpr float kPowerStopsRaised = -0.79f;  // midtone level above 0
constexpr float kPowerStopsLowered = -0.63f;
constexpr float kGainPerDirection = 0.4625f;
constexpr float kGainPerLevel = 0.25f;

float wheelCh(const WheelsSettings& s, int ch, float x) {
    const float a = (x - kWheelTableStart) * wheelTableScale();
    // The strict upper bound keeps i + 1 inside the table. A NaN fails the test as well and goes
    // to wheelSlow instead of being turned into an index.
    if (a >= 0 && a < static_cast<float>(kWheelTableN)) {
        const int i = static_cast<int>(a);
        const float* t = s.wheelTable[ch].data();
        return t[i] + (t[i + 1] - t[i]) * (a - static_cast<float>(i));
    }
    return wheelSlow(s.lift[ch], s.gammaPow[ch], s.gainW[ch], x);
}

}  // namespace

Float3 wheelDirection(double wheelX, double wheelY) {
    const float x = static_cast<float>(wheelX);
    const float y = static_cast<float>(wheelY);
    const float radius2 = x * x + y * y;
    // Written as a negated test so that a NaN position gives no direction, just like the centre.
    if (!(radius2 > 0)) return {};
    const float r = std::min(1.0f, std::sqrt(radius2));
    // The angle in sixths of a turn, 0..6: 0 is red, 2 green and 4 blue. At h = 1 the ramps below
    // give red 1, green 1, blue 0.
    float h = std::atan2(y, x) * 3 / std::numbers::pi_v<float>;
    if (h < 0) h += 6;
    const float red = clamp01KeepNaN(std::fabs(h - 3) - 1);
    const float green = clamp01KeepNaN(2 - std::fabs(h - 2));
    const float blue = clamp01KeepNaN(2 - std::fabs(h - 4));
    const float luma = kLumaR * red + kLumaG * green + kLumaB * blue;
    return {r * (red - luma), r * (green - luma), r * (blue - luma)};
}

WheelNumbers wheelNumbers(const ControlValues& values, const slot::WheelSet& set) {
    Float3 d[3];
    float level[3];
    for (int range = 0; range < 3; ++range) {
        d[range] = wheelDirection(values.at(set.x(range)), values.at(set.y(range)));
        level[range] = static_cast<float>(values.at(set.level(range)));
    }
    // Raising the midtone level lowers the power, which brightens: level 1 gives 2^-0.79 = 0.58,
    // level -1 gives 2^0.63 = 1.55.
    const float midPower = std::exp2(level[1] * (level[1] > 0 ? kPowerStopsRaised : kPowerStopsLowered));
    WheelNumbers numbers;
    for (int c = 0; c < 3; ++c) {
        numbers.lift[c] = kLiftPerDirection * d[0][c] + kLiftPerLevel * level[0];
        // The floor keeps the power above 0 however far the direction pulls.
        numbers.power[c] = std::max(kLeastPower, 1 - kPowerPerDirection * d[1][c]) * midPower;
        numbers.gain[c] = 1 + kGainPerDirection * d[2][c] + kGainPerLevel * level[2];
    }
    return numbers;
}

float wheelSlow(float lift, float gammaPow, float gainW, float x) {
    // Lift moves black by its full amount and leaves 1 where it is.
    x = x + lift * (1 - x);
    // Values at or below 0 skip the power, since a fractional power of a negative number is NaN.
    if (x > 0 && gammaPow != 1) x = std::pow(x, gammaPow);
    const float y = x * gainW;
    if (!(gainW > 1 && y > GAIN_KNEE)) return y;
    // Here y / gainW is at least 1 and the result equals it, so what lay above white before the
    // gain keeps its value.
    if (y >= gainW) return 1 + (y - gainW) / gainW;
    const float room = 1 - GAIN_KNEE;
    // This power makes the knee start with slope 1, so it joins the straight part smoothly, and it
    // reaches 1 exactly at y = gainW.
    const float power = (gainW - GAIN_KNEE) / room;
    return GAIN_KNEE + room * (1 - std::pow(1 - (y - GAIN_KNEE) / (gainW - GAIN_KNEE), power));
}

void buildWheelTables(WheelsSettings& settings) {
    if (!settings.wheels) return;
    platform::parallelFor(3, [&settings](size_t channel) {  // a channel a core
        const int c = static_cast<int>(channel);
        for (int i = 0; i <= kWheelTableN; ++i) {
            const float x = static_cast<float>(i) * kWheelTableSpan / kWheelTableN + kWheelTableStart;
            settings.wheelTable[c][i] = wheelSlow(settings.lift[c], settings.gammaPow[c], settings.gainW[c], x);
        }
    });
}

void fillWheels(const SettingsSource& source, WheelsSettings& s) {
    const ControlValues& values = source.values;
    const WheelNumbers wheels = wheelNumbers(values, slot::Wheels);
    s.lift = wheels.lift;
    s.gammaPow = wheels.power;
    s.gainW = wheels.gain;
    // With all wheels at rest the numbers come out as exactly 0, 1 and 1, so the exact comparison
    // in neutral() is enough.
    s.wheels = checked(values, slot::WheelsOn) && !wheels.neutral();
}

void wheelsRun(const WheelsSettings& s, Rgb* c, int count) {
    for (int i = 0; i < count; ++i)
        for (int ch = 0; ch < 3; ++ch) c[i][ch] = wheelCh(s, ch, c[i][ch]);
}

void packWheels(const WheelsSettings& s, PackedFrame& packed) {
    GP& g = packed.gp;
    g.wheels = s.wheels;
    copy3(g.lift, s.lift);
    copy3(g.gammaPow, s.gammaPow);
    copy3(g.gainW, s.gainW);
    g.wheelN = kWheelTableN;
    g.wheelLo = kWheelTableStart;
    g.wheelSpan = kWheelTableSpan;
}

void packWheelTable(const WheelsSettings& s, int channel, PackedFrame& packed) {
    if (s.wheels) packed.gp.oWheel[channel] = packed.append(s.wheelTable[channel]);
}

}  // namespace tolvar
