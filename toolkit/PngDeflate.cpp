#include "toolkit/PngDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tolvartool {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// libpng's own choice for the files it writes by default: deflate at level 6 with a window of 2^15 bytes and
// zlib's default memory and strategy; the header of a zlib stream made so.
constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;
constexpr unsigned char kZlibHeader[2] = {0x78, 0x9c};
constexpr size_t kWindowBytes = size_t{1} << kWindowBits;
// The picture data's chunks are cut at libpng's own size.
constexpr size_t kChunkData = 8192;
// The data is cut into bands of this much, whatever the processor, so that a file's bytes are the same on
// every machine; they are compressed on at most this many threads, beyond which they would only wait on memory.
constexpr size_t kBandBytes = size_t{1} << 20;
constexpr unsigned kMostThreads = 8;

uint32_t bigEndian(const unsigned char* bytes) {
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// Where a PNG's IDAT chunks lie: each chunk's data, and where the chunks begin and end in the file.
struct PictureData {
    std::vector<std::string_view> chunks;
    size_t begin = 0, end = 0, bytes = 0;
};

std::optional<PictureData> pictureDataOf(std::string_view png) {
    if (png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0)
        return std::nullopt;
    PictureData data;
    for (size_t at = sizeof kSignature; at < png.size();) {
        if (png.size() - at < 12) return std::nullopt;
        const auto* chunk = reinterpret_cast<const unsigned char*>(png.data() + at);
        const size_t length = bigEndian(chunk);
        if (png.size() - at - 12 < length) return std::nullopt;
        const bool idat = std::memcmp(chunk + 4, "IDAT", 4) == 0;
        if (idat && !data.chunks.empty() && data.end != at) return std::nullopt;  // the data's chunks follow one another
        if (idat) {
            if (data.chunks.empty()) data.begin = at;
            data.chunks.push_back(png.substr(at + 8, length));
            data.bytes += length;
            data.end = at + 12 + length;
        }
        at += 12 + length;
    }
    if (data.chunks.empty()) return std::nullopt;
    return data;
}

// The bytes the zlib stream in these chunks holds; nothing when it is damaged. Stored blocks hold a little
// more than their bytes.
std::optional<std::string> inflated(const PictureData& data) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out(data.bytes, '\0');
    int result = Z_OK;
    for (size_t chunk = 0; result == Z_OK;) {
        if (z.avail_in == 0 && chunk < data.chunks.size()) {
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.chunks[chunk].data()));
            z.avail_in = static_cast<uInt>(data.chunks[chunk].size());
            ++chunk;
        }
        if (z.total_out == out.size()) out.resize(out.size() * 2 + 1);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + z.total_out);
        z.avail_out = static_cast<uInt>(out.size() - z.total_out);
        result = inflate(&z, Z_NO_FLUSH);
    }
    out.resize(z.total_out);
    inflateEnd(&z);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

// Runs work(0) .. work(count - 1) on this thread and up to kMostThreads - 1 others.
void onThreads(size_t count, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    const auto take = [&] {
        for (size_t item = next++; item < count; item = next++) work(item);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::jthread> others;
    for (size_t thread = 1; thread < std::min<size_t>({count, kMostThreads, cores}); ++thread) others.emplace_back(take);
    take();
}

// How the rows lie in the picture data: their bytes without the filter byte, and the bytes a pixel takes
// (at least one), from the file's header.
struct RowLayout {
    size_t rows = 0, rowBytes = 0, pixelBytes = 0;
    bool filtered = false;  // libpng filters such rows by default with its adaptive rule
};

std::optional<RowLayout> rowLayoutOf(std::string_view png) {
    // The header chunk comes first: its length, "IHDR", width, height, bit depth, colour type, ..., interlace.
    if (png.size() < 8 + 8 + 13 || std::memcmp(png.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    const auto* header = reinterpret_cast<const unsigned char*>(png.data() + 16);
    const size_t width = bigEndian(header), height = bigEndian(header + 4);
    const unsigned depth = header[8], colourType = header[9], interlaced = header[12];
    static constexpr unsigned kSamples[7] = {1, 0, 3, 1, 2, 0, 4};
    if (colourType > 6 || kSamples[colourType] == 0 || interlaced != 0) return std::nullopt;
    const size_t bitsPerPixel = size_t(depth) * kSamples[colourType];
    return RowLayout{height, (width * bitsPerPixel + 7) / 8, std::max<size_t>(1, (bitsPerPixel + 7) / 8),
                     colourType != 3 && depth >= 8};
}

// A byte of a filtered row taken as a signed value, its magnitude: libpng chooses the filter whose row sums least.
size_t magnitude(unsigned char byte) { return byte < 128 ? byte : 256 - byte; }

unsigned char paethPredictor(int left, int up, int upLeft) {
    const int p = left + up - upLeft;
    const int toLeft = std::abs(p - left), toUp = std::abs(p - up), toUpLeft = std::abs(p - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<unsigned char>(left);
    return static_cast<unsigned char>(toUp <= toUpLeft ? up : upLeft);
}

// `row` (its filter byte 0, then the raw bytes) filtered in place as libpng 1.6 chooses by default: of None,
// Sub, Up, Average and Paeth, the one whose bytes' magnitudes sum least, the earlier on a tie (libpng tries
// them in that order, keeps one only when it sums less and gives up on a trial once it sums more than the
// best: the same choice). The four trials are made in one pass. `above` is the raw row above (zeros for the
// first); `trials` holds four rows.
void filterRow(unsigned char* row, const unsigned char* above, size_t rowBytes, size_t pixelBytes,
               std::vector<unsigned char>& trials) {
    const unsigned char* raw = row + 1;
    unsigned char* sub = trials.data();
    unsigned char* up = sub + rowBytes;
    unsigned char* average = up + rowBytes;
    unsigned char* paeth = average + rowBytes;
    size_t sums[5] = {};
    for (size_t i = 0; i < rowBytes; ++i) {
        const int left = i >= pixelBytes ? raw[i - pixelBytes] : 0, upper = above[i];
        const int upLeft = i >= pixelBytes ? above[i - pixelBytes] : 0;
        sub[i] = static_cast<unsigned char>(raw[i] - left);
        up[i] = static_cast<unsigned char>(raw[i] - upper);
        average[i] = static_cast<unsigned char>(raw[i] - (left + upper) / 2);
        paeth[i] = static_cast<unsigned char>(raw[i] - paethPredictor(left, upper, upLeft));
        sums[0] += magnitude(raw[i]);
        sums[1] += magnitude(sub[i]);
        sums[2] += magnitude(up[i]);
        sums[3] += magnitude(average[i]);
        sums[4] += magnitude(paeth[i]);
    }
    unsigned char best = 0;
    for (unsigned char filter = 1; filter <= 4; ++filter)
        if (sums[filter] < sums[best]) best = filter;
    if (best == 0) return;
    row[0] = best;
    std::memcpy(row + 1, trials.data() + (best - 1) * rowBytes, rowBytes);
}

// The rows libpng stored unfiltered (each led by filter byte 0) filtered as libpng would have filtered them,
// in bands of rows on several threads; false when the data holds no such rows.
bool filterRows(std::string& data, const RowLayout& layout) {
    const size_t stride = layout.rowBytes + 1;
    if (data.size() != layout.rows * stride) return false;
    for (size_t row = 0; row < layout.rows; ++row)
        if (data[row * stride] != 0) return false;
    if (!layout.filtered || layout.rowBytes == 0) return true;
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    const size_t bandRows = std::max<size_t>(1, kBandBytes / stride);
    const size_t count = (layout.rows + bandRows - 1) / bandRows;
    // Each band's rows are filtered from its last up, in place, so that the raw row above is still there;
    // the row above a band's first is kept aside first, as its own band may filter it sooner.
    std::vector<std::vector<unsigned char>> aboveBand(count, std::vector<unsigned char>(layout.rowBytes, 0));
    for (size_t band = 1; band < count; ++band)
        std::memcpy(aboveBand[band].data(), bytes + (band * bandRows - 1) * stride + 1, layout.rowBytes);
    onThreads(count, [&](size_t band) {
        std::vector<unsigned char> trials(4 * layout.rowBytes);
        const size_t first = band * bandRows, last = std::min(layout.rows, first + bandRows);
        for (size_t row = last; row-- > first;) {
            const unsigned char* above = row == first ? aboveBand[band].data() : bytes + (row - 1) * stride + 1;
            filterRow(bytes + row * stride, above, layout.rowBytes, layout.pixelBytes, trials);
        }
    });
    return true;
}

// The zlib stream of `data` in pieces, made in bands on several threads: its header, the bands, its checksum.
std::optional<std::vector<std::string>> deflatedInBands(const std::string& data) {
    const size_t count = std::max<size_t>(1, (data.size() + kBandBytes - 1) / kBandBytes);
    const auto begin = [&](size_t band) { return std::min(data.size(), band * kBandBytes); };
    std::vector<DeflatedBand> bands(count);
    onThreads(count, [&](size_t band) {
        bands[band] = deflateBand(data, begin(band), begin(band + 1), band + 1 == count, kLevel, Z_DEFAULT_STRATEGY);
    });
    std::vector<std::string> stream{std::string(reinterpret_cast<const char*>(kZlibHeader), sizeof kZlibHeader)};
    std::string checksum;
    appendBigEndian(checksum, static_cast<uint32_t>(joinedAdler(bands)));
    for (DeflatedBand& band : bands) {
        if (!band.made) return std::nullopt;
        stream.push_back(std::move(band.deflated));
    }
    stream.push_back(std::move(checksum));
    return stream;
}

}  // namespace

void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

DeflatedBand deflateBand(std::string_view data, size_t begin, size_t end, bool last, int level, int strategy) {
    DeflatedBand band;
    band.length = end - begin;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -kWindowBits, kMemoryLevel, strategy) != Z_OK) return band;
    const size_t dictionary = std::min(begin, kWindowBytes);
    const auto* bytes = reinterpret_cast<const Bytef*>(data.data());
    if (dictionary > 0 && deflateSetDictionary(&z, bytes + begin - dictionary, static_cast<uInt>(dictionary)) != Z_OK) {
        deflateEnd(&z);
        return band;
    }
    band.deflated.resize(deflateBound(&z, end - begin) + 16);
    z.next_in = const_cast<Bytef*>(bytes + begin);
    z.avail_in = static_cast<uInt>(end - begin);
    z.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    z.avail_out = static_cast<uInt>(band.deflated.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.deflated.resize(z.total_out);
    deflateEnd(&z);
    band.made = result == (last ? Z_STREAM_END : Z_OK) && z.avail_in == 0;
    band.adler = adler32(1, bytes + begin, static_cast<uInt>(end - begin));
    return band;
}

unsigned long joinedAdler(const std::vector<DeflatedBand>& bands) {
    uLong adler = 1;
    for (const DeflatedBand& band : bands) adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
    return adler;
}

bool writeCompressedPng(std::vector<unsigned char>& stored, const std::function<void(std::string_view)>& write) {
    const std::string_view file(reinterpret_cast<const char*>(stored.data()), stored.size());
    const auto data = pictureDataOf(file);
    if (!data) return false;
    const auto layout = rowLayoutOf(file);
    auto rows = inflated(*data);
    if (!layout || !rows || !filterRows(*rows, *layout)) return false;
    const std::string head(file.substr(0, data->begin)), tail(file.substr(data->end));
    std::vector<unsigned char>().swap(stored);  // the stored file's memory goes before the compressed is made
    const auto stream = deflatedInBands(*rows);
    if (!stream) return false;
    write(head);
    // The stream's pieces cut into chunks of kChunkData bytes, each with its length, type and checksum.
    size_t length = 0;
    for (const std::string& piece : *stream) length += piece.size();
    std::string chunk;
    size_t piece = 0, at = 0;
    for (size_t left = length; left > 0;) {
        const size_t size = std::min(kChunkData, left);
        chunk.clear();
        appendBigEndian(chunk, static_cast<uint32_t>(size));
        chunk.append("IDAT", 4);
        while (chunk.size() < 8 + size) {
            const size_t taken = std::min((*stream)[piece].size() - at, 8 + size - chunk.size());
            chunk.append((*stream)[piece], at, taken);
            at += taken;
            if (at == (*stream)[piece].size()) ++piece, at = 0;
        }
        const auto* typed = reinterpret_cast<const Bytef*>(chunk.data() + 4);
        appendBigEndian(chunk, static_cast<uint32_t>(crc32(0, typed, static_cast<uInt>(size + 4))));
        write(chunk);
        left -= size;
    }
    write(tail);
    return true;
}

}  // namespace tolvartool
