// Frames for the card tests: random pictures, the same frame rendered by the CPU driver and on the
// software card, and the pixel differences between them.
#pragma once

#include "gpu/CardKernels.h"
#include "gpu/CardDispatcher.h"
#include "processor/FrameDriver.h"
#include "tests/processor/PixelSteps.h"
#include "processor/Settings.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace cardframes {

using tolvar::card::BufferRef;
using tolvar::card::StorageMode;

// A device that compiles the effect's own source, and one queue on it.
struct Card {
    explicit Card(tolvar::card::DeviceTraits traits = {})
        : device({tolvar::kernelProgram()}, traits), queue(device.newCommandQueue()) {}
    tolvar::card::Device device;
    std::shared_ptr<tolvar::card::CommandQueue> queue;
};

// Blue, green, red, alpha floats, rows of width pixels: mostly a smooth picture inside 0..1, with noise and
// some values outside it.
inline std::vector<float> randomPicture(int width, int height, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
    const float fx = 6.0f * unit(random) / static_cast<float>(width);
    const float fy = 6.0f * unit(random) / static_cast<float>(height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const float wave = 0.5f + 0.5f * std::sin(fx * x * (c + 1) + fy * y * (3 - c) + c);
                p[c] = wave + 0.1f * (unit(random) - 0.5f);
            }
            const float odd = unit(random);
            if (odd < 0.04f) p[static_cast<int>(unit(random) * 3) % 3] = -0.3f * unit(random);
            if (odd > 0.96f) p[static_cast<int>(unit(random) * 3) % 3] = 1 + 0.8f * unit(random);
            p[3] = unit(random);
        }
    return pixels;
}

// Every value narrowed to 16 bits and widened again: the picture a 16-bit frame holds.
inline std::vector<float> throughHalf(std::vector<float> pixels) {
    for (float& v : pixels) v = static_cast<float>(static_cast<_Float16>(v));
    return pixels;
}

// The full pipeline on the CPU, for a dense float frame.
inline std::vector<float> renderedOnCpu(const tolvar::ProcessorSettings& settings, std::vector<float> pixels,
                                        int width, int height) {
    std::vector<float> out(pixels.size());
    const auto rowBytes = static_cast<ptrdiff_t>(width * 16);
    const tolvar::FrameBuffer in{pixels.data(), rowBytes, width, height};
    const tolvar::FrameBuffer output{out.data(), rowBytes, width, height};
    tolvar::runPlan(tolvar::test::fullPipeline(settings), tolvar::PixelLayout::Bgra32f, in, output);
    return out;
}

inline BufferRef frameBuffer(Card& card, const std::vector<float>& pixels, bool isHalf) {
    if (!isHalf) return card.device.newBuffer(pixels.data(), pixels.size() * sizeof(float), StorageMode::Shared);
    std::vector<_Float16> halves(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) halves[i] = static_cast<_Float16>(pixels[i]);
    return card.device.newBuffer(halves.data(), halves.size() * sizeof(_Float16), StorageMode::Shared);
}

inline std::vector<float> framePixels(tolvar::card::Buffer& buffer, size_t count, bool isHalf) {
    std::vector<float> pixels(count);
    if (!isHalf) {
        std::memcpy(pixels.data(), buffer.contents(), count * sizeof(float));
    } else {
        const auto* halves = static_cast<const _Float16*>(buffer.contents());
        for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<float>(halves[i]);
    }
    return pixels;
}

// The frame through the card, waited for; empty when the card refused it.
inline std::vector<float> renderedOnCard(Card& card, const tolvar::ProcessorSettings& settings,
                                         const std::vector<float>& pixels, int width, int height, bool isHalf) {
    const BufferRef source = frameBuffer(card, pixels, isHalf);
    const BufferRef destination = frameBuffer(card, std::vector<float>(pixels.size()), isHalf);
    const tolvar::CardFrameShape shape{width, height, width, height, width, width, isHalf};
    if (!tolvar::renderOnCard(card.device, card.queue.get(), settings, source, destination, shape, true)) return {};
    return framePixels(*destination, pixels.size(), isHalf);
}

// The 8-bit code a value leaves as.
inline int code8(float v) {
    const float t = v * 255.0f + 0.5f;
    return t >= 255.0f ? 255 : (t > 0 ? static_cast<int>(t) : 0);
}

}  // namespace cardframes
