// A run of colours as three planes (all reds, all greens, all blues), the layout the vector steps read: one
// vector holds one channel of neighbouring pixels.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

struct ColourPlanes {
    alignas(64) float channel[3][kPixelRun];

    float* operator[](int ch) { return channel[ch]; }
    const float* operator[](int ch) const { return channel[ch]; }
    Rgb at(int i) const { return {channel[0][i], channel[1][i], channel[2][i]}; }
    void set(int i, const Rgb& c) {
        channel[0][i] = c[0];
        channel[1][i] = c[1];
        channel[2][i] = c[2];
    }
};

inline void toPlanes(const Rgb* colours, int count, ColourPlanes& planes) {
    for (int i = 0; i < count; ++i) planes.set(i, colours[i]);
}
inline void fromPlanes(const ColourPlanes& planes, int count, Rgb* colours) {
    for (int i = 0; i < count; ++i) colours[i] = planes.at(i);
}

}  // namespace tolvar
