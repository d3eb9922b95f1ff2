#include "processor/FrameDriver.h"
#include "tests/processor/Grades.h"

#include <gtest/gtest.h>
#include <tbb/global_control.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace tolvar;
using testgrades::settingsFor;
using testgrades::valuesFor;

namespace {

struct TestFrame {
    TestFrame(PixelLayout layout, int width, int height) : layout(layout), width(width), height(height) {
        rowBytes = static_cast<ptrdiff_t>(width * bytesPerPixel(layout) + 12);  // rows padded past the pixels
        bytes.resize(static_cast<size_t>(rowBytes) * height);
    }
    FrameBuffer buffer() { return {bytes.data(), rowBytes, width, height}; }
    PixelLayout layout;
    int width, height;
    ptrdiff_t rowBytes;
    std::vector<std::byte> bytes;
};

// Smoothly varying colours with a few values outside 0..1 in float frames.
TestFrame pictureFrame(PixelLayout layout, int width, int height) {
    TestFrame frame(layout, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float r = static_cast<float>(x) / width, g = static_cast<float>(y) / height;
            const float b = 0.5f + 0.5f * std::sin(0.3f * static_cast<float>(x * y));
            std::byte* p = frame.bytes.data() + y * frame.rowBytes + x * bytesPerPixel(layout);
            if (layout == PixelLayout::Bgra32f) {
                const float bgra[4] = {b * 1.2f - 0.1f, g, r * 1.5f, 0.75f};
                std::memcpy(p, bgra, sizeof bgra);
            } else {
                const uint8_t bgra[4] = {static_cast<uint8_t>(b * 255), static_cast<uint8_t>(g * 255),
                                         static_cast<uint8_t>(r * 255), 200};
                std::memcpy(p, bgra, sizeof bgra);
            }
        }
    return frame;
}

std::vector<std::byte> render(PixelLayout layout, const testgrades::Controls& grade, int width, int height) {
    TestFrame in = pictureFrame(layout, width, height);
    TestFrame out(layout, width, height);
    FrameRequest request;
    request.layout = layout;
    request.geometry.layerWidth = width;
    request.geometry.layerHeight = height;
    request.input = in.buffer();
    request.output = out.buffer();
    const FrameOutcome outcome = renderFrame(request, valuesFor(grade));
    EXPECT_EQ(outcome.status, FrameStatus::Rendered);
    EXPECT_EQ(outcome.path, RenderPath::FullPipeline);
    return out.bytes;
}

}  // namespace

TEST(FrameDriver, OneThreadAndManyThreadsGiveTheSameBytes) {
    for (PixelLayout layout : {PixelLayout::Argb8, PixelLayout::Bgra32f}) {
        const auto parallel = render(layout, testgrades::everySection(), 150, 70);
        std::vector<std::byte> serial;
        {
            tbb::global_control oneThread(tbb::global_control::max_allowed_parallelism, 1);
            serial = render(layout, testgrades::everySection(), 150, 70);
        }
        EXPECT_TRUE(parallel == serial) << static_cast<int>(layout);
    }
}

TEST(FrameDriver, ChoosesThePathFromTheSettings) {
    EXPECT_EQ(choosePath(*settingsFor({}), true), RenderPath::Copy);
    EXPECT_EQ(choosePath(*settingsFor({{"Master Points", 3}, {"Master In 2", 0.5}, {"Master Out 2", 0.6}}), true),
              RenderPath::CurvesOnly);
    EXPECT_EQ(choosePath(*settingsFor({{"Midtones", 20}}), true), RenderPath::FullPipeline);
    EXPECT_EQ(choosePath(*settingsFor({{"Midtones", 20}}), false), RenderPath::Copy);
}

TEST(FrameDriver, CurvesOnlyIsTheEightBitTableLookup) {
    const auto settings = settingsFor({{"Red Points", 3}, {"Red In 2", 0.4}, {"Red Out 2", 0.7}, {"Master Points", 2},
                                       {"Master Out 1", 0.1}});
    TestFrame in = pictureFrame(PixelLayout::Argb8, 40, 8);
    TestFrame out(PixelLayout::Argb8, 40, 8);
    ASSERT_EQ(runPath(*settings, RenderPath::CurvesOnly, PixelLayout::Argb8, in.buffer(), out.buffer()),
              FrameStatus::Rendered);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 40; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(in.bytes.data() + y * in.rowBytes + 4 * x);
            const auto* q = reinterpret_cast<const uint8_t*>(out.bytes.data() + y * out.rowBytes + 4 * x);
            ASSERT_EQ(q[0], p[0]);
            for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(q[1 + ch], settings->curveTable8[ch][p[1 + ch]]);
        }
}

TEST(FrameDriver, AFrameWhoseBuffersCannotBeAllocatedIsAbandoned) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer aborts on allocations this large instead of failing them";
#else
    // The frame claims far more pixels than any machine holds; the driver must give up before touching them.
    std::vector<std::byte> in(64), out(64, std::byte{0x5A});
    const int huge = 1 << 30;
    FrameRequest request;
    request.layout = PixelLayout::Bgra32f;
    request.input = {in.data(), static_cast<ptrdiff_t>(huge) * 16, huge, huge};
    request.output = {out.data(), static_cast<ptrdiff_t>(huge) * 16, huge, huge};
    const FrameOutcome outcome = renderFrame(request, valuesFor(testgrades::everySection()));
    EXPECT_EQ(outcome.status, FrameStatus::OutOfMemory);
    EXPECT_EQ(out, std::vector<std::byte>(64, std::byte{0x5A}));
#endif
}
