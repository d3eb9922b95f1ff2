// The RGB curves: each channel through its own curve, then through Master, read from one table per channel
// (and a byte table for the curves-only path of 8-bit frames).
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

struct RgbCurvesSettings {
    Flag rgbCurves = 0;
    std::array<Table, 3> curveTable{};  // red, green, blue: the channel curve, then Master
    std::array<std::array<uint8_t, 256>, 3> curveTable8{};

    bool atWork() const { return rgbCurves != 0; }
};

void fillRgbCurves(const SettingsSource& source, RgbCurvesSettings& s);
void rgbCurvesRun(const RgbCurvesSettings& s, Rgb* c, int count);

// One channel through its curve: 8-bit samples read the byte table, floats the curve table.
inline uint8_t throughCurve(const RgbCurvesSettings& s, int ch, uint8_t v) { return s.curveTable8[ch][v]; }
inline float throughCurve(const RgbCurvesSettings& s, int ch, float v) { return through(s.curveTable[ch].data(), v); }

void packRgbCurves(const RgbCurvesSettings& s, PackedFrame& packed);
// The channel's table, packed in turn with the wheels' table of the same channel.
void packRgbCurveTable(const RgbCurvesSettings& s, int channel, PackedFrame& packed);

}  // namespace tolvar
