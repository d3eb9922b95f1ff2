// A photograph-like frame for the frame benchmarks: a landscape's broad shapes under textures at several
// scales in brightness and colour, so that it holds millions of distinct colours as footage does, not the
// flat patches of a test chart. Colours 0..1, red, green, blue, row by row.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace benchpicture {

namespace detail {

inline float latticeValue(int x, int y, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF) - 0.5f;
}

// Smoothly interpolated lattice noise, -0.5..0.5, of features `scale` pixels across.
inline float valueNoise(float x, float y, float scale, uint32_t seed) {
    const float u = x / scale, v = y / scale;
    const int i = static_cast<int>(std::floor(u)), j = static_cast<int>(std::floor(v));
    float fu = u - static_cast<float>(i), fv = v - static_cast<float>(j);
    fu = fu * fu * (3 - 2 * fu);
    fv = fv * fv * (3 - 2 * fv);
    const float top = latticeValue(i, j, seed) + (latticeValue(i + 1, j, seed) - latticeValue(i, j, seed)) * fu;
    const float bottom =
        latticeValue(i, j + 1, seed) + (latticeValue(i + 1, j + 1, seed) - latticeValue(i, j + 1, seed)) * fu;
    return top + (bottom - top) * fv;
}

// Octaves from a quarter of the frame down to a few pixels, each half as strong as the one before.
inline float texture(float x, float y, float largest, uint32_t seed) {
    float sum = 0, amplitude = 1;
    for (float scale = largest; scale >= 3; scale *= 0.5f, amplitude *= 0.6f) sum += amplitude * valueNoise(x, y, scale, seed++);
    return sum;
}

}  // namespace detail

inline std::vector<float> drawPhotoLikePicture(int width, int height) {
    std::vector<float> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const float largest = static_cast<float>(std::max(width, height)) / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
            const float fx = static_cast<float>(x), fy = static_cast<float>(y);
            // Sky above a horizon that wanders, foliage and earth below it.
            const float horizon = 0.45f + 0.08f * detail::valueNoise(fx, 0, largest, 7);
            const float sky = std::clamp((horizon - v) * 12, 0.0f, 1.0f);
            const float brightness = 0.35f * detail::texture(fx, fy, largest, 11);
            const float warmth = 0.25f * detail::texture(fx, fy, largest, 31);
            const float green = 0.2f * detail::texture(fx, fy, largest / 2, 53);
            const float ground[3] = {0.32f + brightness + warmth, 0.30f + brightness + green, 0.16f + brightness - warmth};
            const float air[3] = {0.45f + 0.4f * v + 0.3f * brightness, 0.6f + 0.2f * v + 0.3f * brightness,
                                  0.9f - 0.1f * u + 0.2f * warmth};
            float* p = &rgb[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
            for (int c = 0; c < 3; ++c) p[c] = std::clamp(ground[c] + (air[c] - ground[c]) * sky, 0.0f, 1.0f);
        }
    return rgb;
}

// Drawn once per size: a benchmark runs its function several times.
inline const std::vector<float>& photoLikePicture(int width, int height) {
    static std::map<std::pair<int, int>, std::vector<float>> drawn;
    auto found = drawn.find({width, height});
    if (found == drawn.end()) found = drawn.emplace(std::pair{width, height}, drawPhotoLikePicture(width, height)).first;
    return found->second;
}

}  // namespace benchpicture
