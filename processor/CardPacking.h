// A frame's settings as the card reads them: the pipeline block and the one table buffer it points into. Each
// operation packs its own fields and tables; packFrame lays the tables out in the table buffer's fixed order,
// then packs every operation's fields in the operations list's order.
#pragma once

#include "processor/CardBlock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tolvar {

struct Lut;
struct ProcessorSettings;

// What the caller knows of the frame: sizes and row lengths in pixels, and whether pixels are 16-bit floats.
struct CardFrameShape {
    int w = 0, h = 0;    // output
    int sw = 0, sh = 0;  // source, the picture the sharpen blur reads
    int srcPitch = 0, dstPitch = 0;
    bool isHalf = false;
};

struct PackedFrame {
    GP gp{};                    // mode 0; each pass sets its own
    std::vector<float> tables;  // T: every table at work, never empty
    std::shared_ptr<const Lut> inputLut, look;  // the LUTs' own buffers LI and LK; empty when off

    // Appends count floats to T and gives their offset, counted in floats.
    template <class Floats>
    int32_t append(const Floats& floats, size_t count) {
        const auto offset = static_cast<int32_t>(tables.size());
        const float* first = reinterpret_cast<const float*>(&floats);
        tables.insert(tables.end(), first, first + count);
        return offset;
    }
    // Appends a whole table.
    template <class Floats>
    int32_t append(const Floats& floats) {
        static_assert(sizeof(Floats) % sizeof(float) == 0);
        return append(floats, sizeof(Floats) / sizeof(float));
    }
};

inline void copy3(float (&to)[3], const std::array<float, 3>& from) {
    for (int c = 0; c < 3; ++c) to[c] = from[c];
}

inline void fill3(float (&to)[3], float value) {
    for (float& v : to) v = value;
}

// A LUT's sizes and axes into the block fields of the step that applies it (the Input LUT's or the Look's).
void packLutAxes(const Lut& lut, int& n1, int& n3, float (&lo1)[3], float (&k1)[3], float (&lo3)[3], float (&k3)[3]);

PackedFrame packFrame(const ProcessorSettings& settings, const CardFrameShape& shape);

}  // namespace tolvar
