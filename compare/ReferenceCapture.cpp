/*
 * Writes the rendered frame as a PPM reference, either averaged down or cropped from the centre.
 * referenceNeeded is the test to make beforehand; writeReference repeats it and then fills the
 * rows in parallel before writing.
 */
#include "compare/ReferenceCapture.h"

#include "compare/CacheFiles.h"
#include "compare/PictureFiles.h"
#include "platform/Dispatch.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tolvar {

bool referenceNeeded(int64_t request) {
    const std::string path = referencePath(request);
    return !path.empty() && !fileExists(path);
}

void writeReference(const FrameView& frame, int64_t request) {
    if (frame.empty()) return;
    const std::string path = referencePath(request);
    if (path.empty() || fileExists(path)) return;

    const int w = std::min(frame.width, kReferenceMaxWidth);
    const bool crop = request >= kReferenceCropFrom;
    const int h = crop ? std::min(frame.height, kReferenceCropMaxHeight) : reducedHeight(frame.width, frame.height, w);
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    // Used by the crop only: a 3840 x 2160 frame gives left 960 and top 540.
    const int left = (frame.width - w) / 2, top = (frame.height - h) / 2;
    // Each row writes only its own slice of rgb, so the rows need no lock.
    platform::parallelFor(static_cast<size_t>(h), [&](size_t row) {
        const int y = static_cast<int>(row);
        uint8_t* out = rgb.data() + row * static_cast<size_t>(w) * 3;
        for (int x = 0; x < w; ++x, out += 3) {
            const Rgb c = crop ? frame.colourAt(left + x, top + y) : averageOver(frame, sourceBox(frame, w, h, x, y));
            for (int ch = 0; ch < 3; ++ch) out[ch] = videoByte(c[ch]);
        }
    });

    if (crop) {
        // The companion places the crop within the whole frame by this size.
        char size[32];
        const int length = std::snprintf(size, sizeof size, "%d %d\n", frame.width, frame.height);
        // Swaps the four-character extension. It comes before the picture, because once that
        // exists later calls return early and would not write this file.
        writeFileAtomically(path.substr(0, path.size() - 4) + ".txt", std::vector<uint8_t>(size, size + length));
    }
    writeFileAtomically(path, ppmBytes(rgb, w, h));
}

}  // namespace tolvar
