/*
 * Copies a picture into a float frame on the card, runs the GPU filter over it once and writes the
 * result back over the same pixels. Each throw comes before the write-back, so a picture that
 * fails keeps its old pixels.
 */
#include "cli/CardRender.h"

#include "maths/Samples.h"

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tolvartool {

namespace {

// A picture's pixels as a frame on the card, 32-bit floats; 8-bit values leave through the rounding rule.
constexpr int kLargestCardSide = 32767;  // the host's frame bounds are 16-bit

}  // namespace

void renderPictureOnCard(hostsim::GpuHost& gpu, RenderPathLog& pathLog, Picture& picture, long time,
                         FrameReport& report) {
    if (picture.width > kLargestCardSide || picture.height > kLargestCardSide)
        throw std::runtime_error("the card takes frames of at most 32767 x 32767 pixels, not " +
                                 std::to_string(picture.width) + " x " + std::to_string(picture.height));
    hostsim::CardFrame frame(gpu.device(), PrPixelFormat_GPU_BGRA_4444_32f, picture.width, picture.height);
    const bool bytes = picture.eightBit();
    // 8-bit samples are scaled to 0-1, so 51 becomes 0.2; float samples pass unscaled and may lie
    // outside that range.
    const auto value = [&](size_t i) { return bytes ? picture.bytes[i] / 255.0f : picture.floats[i]; };
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Widened before multiplying: at 32767 x 32767 the index nears 4.29 billion, too large
            // for a 32-bit int.
            const size_t i = (static_cast<size_t>(y) * picture.width + x) * 4;
            frame.set(x, y, {value(i), value(i + 1), value(i + 2), value(i + 3)});
        }
    hostsim::GpuRenderCall call;
    call.clipTime = time;
    const auto start = std::chrono::steady_clock::now();
    const prSuiteError result = gpu.render(frame, call);
    // Added to the report's total, and covers the render call alone, without the pixel copies on
    // either side.
    report.milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result != suiteError_NoError)
        throw std::runtime_error("the effect's GPU filter refused the frame (error " + std::to_string(result) + ")");
    // Reached only after a successful render, so a refused frame takes no entry from the log.
    ++report.paths[pathLog.next()];
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const size_t i = (static_cast<size_t>(y) * picture.width + x) * 4;
            const hostsim::Rgba c = frame.get(x, y);
            const float channels[4] = {c.r, c.g, c.b, c.a};
            for (size_t k = 0; k < 4; ++k) {
                if (bytes) picture.bytes[i + k] = tolvar::videoByte(channels[k]);
                else picture.floats[i + k] = channels[k];
            }
        }
}

}  // namespace tolvartool
