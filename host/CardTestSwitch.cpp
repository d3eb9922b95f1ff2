/*
 * Sends a frame from ordinary memory through the card when TOLVAR_GPU_TEST is set. The input rows
 * are packed into a card buffer, rendered, compared if a reference is given, and copied to the
 * output rows last. A refusal or failure on the way returns the default outcome before those rows
 * are written. The run time and the fact of a comparison are also left in environment variables.
 */
#include "host/CardTestSwitch.h"

#include "gpu/CardDispatcher.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolvar {

namespace {

constexpr int kChannels = 4;

// Rows are found through rowBytes, which may include padding; widening y first keeps the offset of
// a far row from overflowing an int.
const float* inputRow(const FrameBuffer& frame, int y) {
    return reinterpret_cast<const float*>(static_cast<const std::byte*>(frame.data) +
                                          static_cast<ptrdiff_t>(y) * frame.rowBytes);
}

float* outputRow(const FrameBuffer& frame, int y) {
    return reinterpret_cast<float*>(static_cast<std::byte*>(frame.data) + static_cast<ptrdiff_t>(y) * frame.rowBytes);
}

// The input rows of the processed area into a dense card frame, narrowed to 16 bits when asked.
card::BufferRef sourceOnCard(card::Device& device, const FrameBuffer& input, int w, int h, bool isHalf) {
    const size_t values = static_cast<size_t>(w) * kChannels;
    card::BufferRef buffer =
        device.newBuffer(values * static_cast<size_t>(h) * (isHalf ? sizeof(_Float16) : sizeof(float)),
                         card::StorageMode::Shared);
    if (!buffer) return nullptr;
    // Goes row by row because the card buffer is dense while the input's rows may lie further
    // apart.
    for (int y = 0; y < h; ++y) {
        const float* row = inputRow(input, y);
        if (isHalf) {
            _Float16* to = static_cast<_Float16*>(buffer->contents()) + values * static_cast<size_t>(y);
            for (size_t i = 0; i < values; ++i) to[i] = static_cast<_Float16>(row[i]);
        } else {
            std::memcpy(static_cast<float*>(buffer->contents()) + values * static_cast<size_t>(y), row,
                        values * sizeof(float));
        }
    }
    return buffer;
}

void copyBack(card::Buffer& buffer, const FrameBuffer& output, int w, int h, bool isHalf) {
    const size_t values = static_cast<size_t>(w) * kChannels;
    for (int y = 0; y < h; ++y) {
        float* row = outputRow(output, y);
        if (isHalf) {
            const _Float16* from = static_cast<const _Float16*>(buffer.contents()) + values * static_cast<size_t>(y);
            for (size_t i = 0; i < values; ++i) row[i] = static_cast<float>(from[i]);
        } else {
            std::memcpy(row, static_cast<const float*>(buffer.contents()) + values * static_cast<size_t>(y),
                        values * sizeof(float));
        }
    }
}

}  // namespace

CardTestOutcome renderForCardTest(const CardAndQueue& card, const CardTestFrame& frame) {
    const char* value = std::getenv("TOLVAR_GPU_TEST");
    // Only the full pipeline on 32-bit BGRA floats is taken, as the row helpers read four floats
    // per pixel.
    if (value == nullptr || frame.path != RenderPath::FullPipeline || frame.layout != PixelLayout::Bgra32f ||
        frame.settings == nullptr || frame.input.data == nullptr || frame.output.data == nullptr)
        return {};
    if (card.device == nullptr || card.queue == nullptr) return {};
    // The area both frames cover: an input of 1920 x 1080 and an output of 1280 x 1080 give 1280 x
    // 1080.
    const int w = std::min(frame.input.width, frame.output.width);
    const int h = std::min(frame.input.height, frame.output.height);
    if (w < 1 || h < 1) return {};
    const bool isHalf = std::strcmp(value, "half") == 0;
    // In place also needs the whole input to fit the output; otherwise separate buffers are used.
    // Values other than "half" and "inplace" mean 32-bit floats in two buffers.
    const bool inPlace = std::strcmp(value, "inplace") == 0 && frame.input.width == w && frame.input.height == h;

    const card::BufferRef source = sourceOnCard(*card.device, frame.input, w, h, isHalf);
    if (!source) return {};
    const card::BufferRef destination = inPlace ? source : card.device->newBuffer(source->length(), card::StorageMode::Shared);
    if (!destination) return {};

    // Started after the upload and read before the comparison and the copy back, so the time
    // covers the renderOnCard call alone.
    const auto start = std::chrono::steady_clock::now();
    // Both buffers are dense, so the two pitches equal the width.
    if (!renderOnCard(*card.device, card.queue, *frame.settings, source, destination, {w, h, w, h, w, w, isHalf}, true))
        return {};
    const double milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", milliseconds);
    setenv("TOLVAR_GPU_RUN_MS", text, 1);

    CardTestOutcome outcome{true, false};
    if (frame.comparison != nullptr) {
        // Works on the rendered destination, so it must follow the render and come before the copy
        // back. A failure here gives up the rendered frame as well.
        if (!compareOnCard(*card.device, card.queue, destination, w, w, h, isHalf, *frame.comparison, true)) return {};
        setenv("TOLVAR_GPU_COMPARED", "1", 1);
        outcome.compared = true;
    }
    copyBack(*destination, frame.output, w, h, isHalf);
    return outcome;
}

CardTestOutcome renderForCardTest(const CardTestFrame& frame) {
    // Checked before systemCard() is called, so without the variable this call does not create the
    // card and its queue.
    if (std::getenv("TOLVAR_GPU_TEST") == nullptr) return {};
    return renderForCardTest(systemCard(), frame);
}

}  // namespace tolvar
