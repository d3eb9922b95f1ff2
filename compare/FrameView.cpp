/*
 * Presents a pixel buffer as a frame with a known channel order, and provides the steps for
 * reducing it to a smaller picture. One step maps a pixel of the small picture to a box of frame
 * pixels, and another averages samples from such a box. The view points into the buffer's own
 * memory, so it must not outlive it.
 */
#include "compare/FrameView.h"

#include <cmath>

namespace tolvar {
namespace {

constexpr int kSamplesPerSide = 4;

// The distinct offsets k span / 4 for k = 0..3, ascending; returns how many.
int sampleOffsets(int span, int offsets[kSamplesPerSide]) {
    // Comparing with the last offset is enough since they ascend: span 10 gives 0, 2, 5, 7, while
    // span 2 gives just 0 and 1.
    int count = 0;
    for (int k = 0; k < kSamplesPerSide; ++k) {
        const int offset = k * span / kSamplesPerSide;
        if (count == 0 || offset != offsets[count - 1]) offsets[count++] = offset;
    }
    return count;
}

}  // namespace

FrameView frameViewOf(PixelLayout layout, const FrameBuffer& buffer) {
    FrameView view;
    view.data = buffer.data;
    view.rowBytes = buffer.rowBytes;
    view.width = buffer.width;
    view.height = buffer.height;
    view.isFloat = layout == PixelLayout::Bgra32f;
    const ChannelOrder order = channelOrderOf(layout);
    view.red = order.red, view.green = order.green, view.blue = order.blue, view.alpha = order.alpha;
    return view;
}

SourceBox sourceBox(const FrameView& frame, int w, int h, int x, int y) {
    const int64_t W = frame.width, H = frame.height;
    SourceBox box;
    // The products are formed in 64 bits. Ten columns reduced to four start at 0, 2, 5 and 7, each
    // box ending where the next begins; when enlarging, the box still holds one column.
    box.c0 = static_cast<int>(x * W / w);
    box.c1 = std::max(box.c0 + 1, static_cast<int>((x + 1) * W / w));
    box.r0 = static_cast<int>(y * H / h);
    box.r1 = std::max(box.r0 + 1, static_cast<int>((y + 1) * H / h));
    return box;
}

// Takes at most 16 samples however large the box is, so the cost per pixel is bounded.
Rgb averageOver(const FrameView& frame, const SourceBox& box) {
    int columns[kSamplesPerSide], rows[kSamplesPerSide];
    const int columnCount = sampleOffsets(box.c1 - box.c0, columns);
    const int rowCount = sampleOffsets(box.r1 - box.r0, rows);
    double sum[3] = {0, 0, 0};
    for (int j = 0; j < rowCount; ++j)
        for (int i = 0; i < columnCount; ++i) {
            const Rgb c = frame.colourAt(box.c0 + columns[i], box.r0 + rows[j]);
            for (int ch = 0; ch < 3; ++ch) sum[ch] += c[ch];
        }
    const double count = columnCount * rowCount;
    return {static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count), static_cast<float>(sum[2] / count)};
}

int reducedHeight(int frameWidth, int frameHeight, int width) {
    const double h = std::round(static_cast<double>(width) * frameHeight / frameWidth);  // halves away from zero
    // A very flat frame would round to no rows: 1000 x 1 at width 100 gives 0.1, raised to 1.
    return std::max(1, static_cast<int>(h));
}

}  // namespace tolvar
