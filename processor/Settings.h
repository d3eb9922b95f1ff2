// One frame's processor settings: every control value turned into the flags, numbers, LUT references and
// tables that the pixel stages read. Nothing after fillSettings looks at a control value.
#pragma once

#include "processor/StageConstants.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tolvar {

struct ControlValues;
struct Lut;

using Flag = uint8_t;  // 0 or 1
using Float3 = std::array<float, 3>;

// A table over 0..1 holds entry i at i / kTableN; the last entry closes the last interval.
constexpr int kTableN = 4096;
constexpr int kTableSize = kTableN + 1;
using Table = std::array<float, kTableSize>;

constexpr int kHueCurveN = 1024;
constexpr int kHueTableSize = kHueCurveN + 1;
using HueTable = std::array<float, kHueTableSize>;
constexpr int kHueCurveTables = 5;  // Hue vs Sat, Hue vs Hue, Hue vs Luma, Luma vs Sat, Sat vs Sat

// Cell (i, j): largest channel i / 32, ratio of smallest to largest channel j / 32; holds (gain, new ratio).
constexpr int kVibranceGridSize = 33;
using VibranceGrid = std::array<std::array<std::array<float, 2>, kVibranceGridSize>, kVibranceGridSize>;

// Wheel tables cover video -0.25..2.0 in 9216 intervals.
constexpr int kWheelTableN = 9216;
constexpr int kWheelTableSize = kWheelTableN + 1;
using WheelTable = std::array<float, kWheelTableSize>;

// The vignette grid covers one quarter of the frame: rows by vertical, columns by horizontal distance.
constexpr int kVigGridRowN = 216;
constexpr int kVigGridColumnN = 384;
using VignetteGrid = std::array<std::array<float, kVigGridColumnN + 1>, kVigGridRowN + 1>;

// A downsample factor as the host gives it; it counts as 1 unless num > 0 and den != 0.
struct DownsampleFactor {
    int32_t num = 1;
    uint32_t den = 1;
};

// What the settings need of the host's input record. A host without one passes layer size 0, origin 0 and
// its render scale times 1000 over 1000 as both factors.
struct HostGeometry {
    int32_t layerWidth = 0;
    int32_t layerHeight = 0;
    DownsampleFactor downsampleX;
    DownsampleFactor downsampleY;
    int32_t originX = 0;  // rendered area within the layer
    int32_t originY = 0;
};

// Fixed size and large (mostly tables): allocate it on the heap. A fresh object is zero-filled except
// midPow and lookMix, which start at 1, and the two LUT references, which start empty.
struct ProcessorSettings {
    Flag rgbCurves = 0;
    std::array<Table, 3> curveTable{};  // red, green, blue: the channel curve, then Master
    std::array<std::array<uint8_t, 256>, 3> curveTable8{};

    Flag basic = 0;
    Flag linGain = 0;
    Flag toneOn = 0;
    Table fadeLiftTable{};  // light, by video luma
    VibranceGrid vibGridU{};
    VibranceGrid vibGrid{};
    Float3 gain{};  // white balance in light
    float basicSat = 0;
    Table toneTable{};

    Flag creative = 0;
    Flag fadeOn = 0;
    Flag tintsOn = 0;
    Table fadeGainTable{};
    float sharpen = 0;
    float vibrance = 0;
    float creativeSat = 0;
    Float3 tintS{};
    Float3 tintH{};
    Float3 tintS2{};
    Float3 tintH2{};
    float tintSP = 0;
    float tintBal = 0;

    Flag hueCurves = 0;
    std::array<Flag, kHueCurveTables> hcOn{};
    std::array<HueTable, kHueCurveTables> hueCurveTable{};

    Flag wheels = 0;
    Float3 lift{};
    Float3 gammaPow{};
    Float3 gainW{};

    Flag hsl = 0;
    Flag keyAll = 0;
    Flag showMask = 0;
    Flag invert = 0;
    Flag maskPass = 0;
    int32_t maskMode = 0;
    int32_t keyBlurRadius = 0;
    int32_t keyDenoisePasses = 0;
    std::array<Flag, 3> keyOn{};  // hue, saturation, luma
    Float3 keyLo{};
    Float3 keyHi{};
    Float3 keyLs{};
    Float3 keyHs{};
    float keyDenoiseEdge = 0;
    Float3 hslAdd{};
    Float3 hslGain{};
    float hslContrast = 0;
    float hslConSat = 0;
    float hslSharpen = 0;
    float hslSat = 0;
    Flag hsl3 = 0;
    Float3 hslLift{};
    Float3 hslPow{};
    Float3 hslGainW{};

    Flag vignette = 0;
    float vOffX = 0;
    float vOffY = 0;
    float vScale = 0;
    float vTauV = 0;
    float vHalf = 0;
    float vInv = 0;
    float vAmount = 0;
    float vK = 0;
    float vAspect = 0;
    float vExtentX = 0;
    float vExtentY = 0;
    float vCornerX = 0;
    float vCornerY = 0;

    Flag detail = 0;
    int32_t softR = 0;
    std::array<float, SOFT_MAX + 1> softW{};
    float softSigma = 0;
    float hslSoftSigma = 0;

    int64_t inputLutNumber = 0;
    int64_t lookNumber = 0;
    float logMix = 0;
    Table logTable{};
    Flag midOn = 0;
    float midPow = 1;
    Table midTable{};
    Flag basicEnabled = 0;
    Flag creativeEnabled = 0;
    float lookMix = 1;
    std::shared_ptr<const Lut> inputLut;
    std::shared_ptr<const Lut> lookLut;

    std::array<WheelTable, 3> wheelTable{};
    VignetteGrid vigGrid{};
    Table vigGain{};  // light gain by the fourth root of light luma

    // The process-wide transfer tables, attached by buildTables.
    const Table* decodeTable = nullptr;
    const Table* encodeTable = nullptr;
};

// Fills every field but the tables buildTables makes; loads the Input LUT and the Look. Never fails.
void fillSettings(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight,
                  ProcessorSettings& settings);

// Attaches the transfer tables and builds the wheel tables and the vignette grid and gain; must follow
// fillSettings before any stage reads the settings.
void buildTables(ProcessorSettings& settings);

// Loads the two LUTs again for a filled object kept across frames: a LUT file may change on disk while the
// controls do not.
void refreshLuts(ProcessorSettings& settings);

}  // namespace tolvar
