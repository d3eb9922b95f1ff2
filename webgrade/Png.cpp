// The PNG is written here rather than through libpng so that its one compressed stream is made in bands on
// several threads: each band is deflated on its own and ends on a byte boundary (a sync flush), so the bands
// joined are one valid stream, as pigz makes them; the checksum of the whole is combined from the bands'.
#include "webgrade/Png.h"

#include "toolkit/PngDeflate.h"
#include "webgrade/Bands.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace webgrade {

namespace {

constexpr int kLightCompression = 1;  // the picture crosses the loopback, where speed counts more than size
constexpr unsigned char kFilterUp = 2;
// A preview goes in twice as many strips as other pictures have bands: the browser decodes more of them side by
// side (a 4K window's drag showed 14 pictures a second against 12).
constexpr int kStripsABand = 2;
constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void appendChunk(std::string& out, const char* type, const std::string& data) {
    tolvartool::appendBigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
    tolvartool::appendBigEndian(out, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

// Each row after the filter byte "Up": its difference from the row above, which a photograph's rows keep
// small. The source's pixels are `pixelBytes` apart, of which the first `channels` are written.
std::string filteredRows(int width, int firstRow, int endRow, int channels, int pixelBytes, const uint8_t* pixels,
                         size_t stride, bool firstRowAlone) {
    const size_t rowBytes = static_cast<size_t>(width) * channels + 1;
    std::string rows(rowBytes * static_cast<size_t>(endRow - firstRow), '\0');
    auto* to = reinterpret_cast<uint8_t*>(rows.data());
    for (int y = firstRow; y < endRow; ++y) {
        *to++ = kFilterUp;
        const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        if (y == 0 || (firstRowAlone && y == firstRow)) {
            for (int x = 0; x < width; ++x, row += pixelBytes)
                for (int c = 0; c < channels; ++c) *to++ = row[c];
            continue;
        }
        const uint8_t* above = row - stride;
        for (int x = 0; x < width; ++x, row += pixelBytes, above += pixelBytes)
            for (int c = 0; c < channels; ++c) *to++ = static_cast<uint8_t>(row[c] - above[c]);
    }
    return rows;
}

// The rows deflated, the last band ending the stream; each band starts afresh, as Huffman codes alone look
// at no data before them.
tolvartool::DeflatedBand deflateBand(const std::string& rows, bool last) {
    tolvartool::DeflatedBand band = tolvartool::deflateBand(rows, 0, rows.size(), last, kLightCompression, Z_HUFFMAN_ONLY);
    if (!band.made) throw std::runtime_error("cannot write a PNG picture");
    return band;
}

}  // namespace

namespace {

// The PNG of these rows: its header, its compressed stream from the bands' and its end.
std::string pngOf(int width, int height, int channels, const std::vector<tolvartool::DeflatedBand>& bands) {
    std::string header;
    tolvartool::appendBigEndian(header, static_cast<uint32_t>(width));
    tolvartool::appendBigEndian(header, static_cast<uint32_t>(height));
    header += std::string{8, static_cast<char>(channels == 4 ? 6 : 2), 0, 0, 0};  // 8 bits, RGBA or RGB, no interlace
    std::string data = {0x78, 0x01};  // a zlib stream: deflate, 32 KiB window, fastest
    for (const tolvartool::DeflatedBand& band : bands) data += band.deflated;
    tolvartool::appendBigEndian(data, static_cast<uint32_t>(tolvartool::joinedAdler(bands)));
    std::string png(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", data);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace

std::string encodePng(int width, int height, int channels, const uint8_t* pixels, size_t stride, int pixelBytes) {
    if (pixelBytes == 0) pixelBytes = channels;
    std::vector<tolvartool::DeflatedBand> bands(static_cast<size_t>(bandsFor(height)));
    inBands(height, static_cast<int>(bands.size()), [&](int band, int firstRow, int endRow) {
        std::string rows = filteredRows(width, firstRow, endRow, channels, pixelBytes, pixels, stride, false);
        bands[static_cast<size_t>(band)] = deflateBand(rows, band + 1 == static_cast<int>(bands.size()));
    });
    return pngOf(width, height, channels, bands);
}

std::vector<PngStrip> encodePngStrips(int width, int height, int channels, const uint8_t* pixels, size_t stride,
                                      int pixelBytes) {
    const int count = std::clamp(height / kFewestRowsABand, 1, kStripsABand * bandsFor(height));
    std::vector<PngStrip> strips(static_cast<size_t>(count));
    inBands(height, static_cast<int>(strips.size()), [&](int strip, int firstRow, int endRow) {
        const std::string rows = filteredRows(width, firstRow, endRow, channels, pixelBytes, pixels, stride, true);
        strips[static_cast<size_t>(strip)] = {endRow - firstRow, pngOf(width, endRow - firstRow, channels, {deflateBand(rows, true)})};
    });
    return strips;
}

}  // namespace webgrade
