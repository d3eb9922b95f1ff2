/*
 * Shrinks a picture, or a region of it, by box averaging. fittedSize works out a size that keeps
 * the proportions; fitted takes a size as given, allocates the result and has fitRows fill it in
 * bands of rows. A band reads the shared source and writes just its own rows, so bands need no
 * lock.
 */
#include "webgrade/Resample.h"

#include "webgrade/Bands.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace webgrade {

namespace {

// Rows firstRow..endRow of `out`, each pixel the average of the region's pixels under it.
void fitRows(const tolvartool::Picture& source, const Region& region, tolvartool::Picture& out, int firstRow, int endRow) {
    const int width = out.width, height = out.height;
    for (int y = firstRow; y < endRow; ++y) {
        const int y0 = region.y + static_cast<int>(static_cast<int64_t>(y) * region.height / height);
        // Neighbouring rows share their rounded-down edges, so none is skipped or counted twice
        // when shrinking: 10 source rows onto 4 give edges 0, 2, 5, 7, 10. The max keeps at least
        // one row, and so the count above zero, when the output is the taller. The 64-bit product
        // avoids overflow.
        const int y1 = std::max(y0 + 1, region.y + static_cast<int>(static_cast<int64_t>(y + 1) * region.height / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = region.x + static_cast<int>(static_cast<int64_t>(x) * region.width / width);
            const int x1 = std::max(x0 + 1, region.x + static_cast<int>(static_cast<int64_t>(x + 1) * region.width / width));
            double sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const size_t at = (static_cast<size_t>(sy) * source.width + sx) * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += source.eightBit() ? source.bytes[at + c] : source.floats[at + c];
                }
            const double count = static_cast<double>(y1 - y0) * (x1 - x0);
            const size_t to = (static_cast<size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                if (source.eightBit()) out.bytes[to + c] = static_cast<uint8_t>(sum[c] / count + 0.5);
                else out.floats[to + c] = static_cast<float>(sum[c] / count);
            }
        }
    }
}

}  // namespace

FittedSize fittedSize(int width, int height, int boxWidth, int boxHeight) {
    // Width and height must not be 0, as they divide. A 5000 x 4 picture in a 500 x 500 box scales
    // by 0.1; its height of 0.4 rounds to 0 and is raised to 1.
    const double scale = std::min({1.0, static_cast<double>(boxWidth) / width, static_cast<double>(boxHeight) / height});
    return {std::max(1, static_cast<int>(std::lround(width * scale))),
            std::max(1, static_cast<int>(std::lround(height * scale)))};
}

tolvartool::Picture fitted(const tolvartool::Picture& source, int width, int height, std::optional<Region> region) {
    const Region from = region.value_or(Region{0, 0, source.width, source.height});
    tolvartool::Picture out;
    out.width = width;
    out.height = height;
    out.hasAlpha = source.hasAlpha;
    out.type = source.type;
    const size_t samples = static_cast<size_t>(width) * height * 4;
    // Sized before the bands start, since they write by index; fitRows chooses the buffer by the
    // same test.
    if (source.eightBit()) out.bytes.resize(samples);
    else out.floats.resize(samples);
    inBands(height, bandsFor(height), [&](int, int firstRow, int endRow) { fitRows(source, from, out, firstRow, endRow); });
    return out;
}

}  // namespace webgrade
