#include "cli/PngDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace tolvarcli {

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

void appendBigEndian(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// The zlib stream of a PNG's IDAT chunks, and where they begin and end in the file.
struct PictureData {
    std::string stream;
    size_t begin = 0, end = 0;
};

std::optional<PictureData> pictureDataOf(std::string_view png) {
    if (png.size() < sizeof kSignature || std::memcmp(png.data(), kSignature, sizeof kSignature) != 0)
        return std::nullopt;
    PictureData data;
    bool seen = false;
    for (size_t at = sizeof kSignature; at < png.size();) {
        if (png.size() - at < 12) return std::nullopt;
        const auto* chunk = reinterpret_cast<const unsigned char*>(png.data() + at);
        const size_t length = bigEndian(chunk);
        if (png.size() - at - 12 < length) return std::nullopt;
        const bool idat = std::memcmp(chunk + 4, "IDAT", 4) == 0;
        if (idat && seen && data.end != at) return std::nullopt;  // the data's chunks follow one another
        if (idat) {
            if (!seen) data.begin = at;
            seen = true;
            data.stream.append(png.data() + at + 8, length);
            data.end = at + 12 + length;
        }
        at += 12 + length;
    }
    if (!seen) return std::nullopt;
    return data;
}

// The bytes the zlib stream holds; nothing when it is damaged.
std::optional<std::string> inflated(const std::string& stream) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    std::string out(stream.size(), '\0');  // stored blocks hold a little more than their bytes
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
    z.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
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

struct Band {
    std::string deflated;
    uLong adler = 1;
    bool made = false;
};

// data[begin, end) deflated, with what comes before it as the dictionary, ended by a flush to a byte boundary
// or, for the last band, by the stream's end.
Band deflateBand(const std::string& data, size_t begin, size_t end, bool last) {
    Band band;
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK) return band;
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

// The zlib stream of `data`, made in bands on several threads.
std::optional<std::string> deflatedInBands(const std::string& data) {
    const size_t count = std::max<size_t>(1, (data.size() + kBandBytes - 1) / kBandBytes);
    const auto begin = [&](size_t band) { return std::min(data.size(), band * kBandBytes); };
    std::vector<Band> bands(count);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t band = next++; band < count; band = next++)
            bands[band] = deflateBand(data, begin(band), begin(band + 1), band + 1 == count);
    };
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        std::vector<std::jthread> others;
        for (size_t thread = 1; thread < std::min<size_t>({count, kMostThreads, cores}); ++thread) others.emplace_back(work);
        work();
    }
    std::string stream(reinterpret_cast<const char*>(kZlibHeader), sizeof kZlibHeader);
    uLong adler = 1;
    for (size_t band = 0; band < count; ++band) {
        if (!bands[band].made) return std::nullopt;
        stream += bands[band].deflated;
        adler = adler32_combine(adler, bands[band].adler, static_cast<z_off_t>(begin(band + 1) - begin(band)));
    }
    appendBigEndian(stream, static_cast<uint32_t>(adler));
    return stream;
}

}  // namespace

std::optional<std::string> compressedPng(std::string_view stored) {
    const auto data = pictureDataOf(stored);
    if (!data) return std::nullopt;
    const auto rows = inflated(data->stream);
    if (!rows) return std::nullopt;
    const auto stream = deflatedInBands(*rows);
    if (!stream) return std::nullopt;
    std::string png(stored.substr(0, data->begin));
    png.reserve(stored.size());
    for (size_t at = 0; at < stream->size(); at += kChunkData) {
        const size_t length = std::min(kChunkData, stream->size() - at);
        appendBigEndian(png, static_cast<uint32_t>(length));
        const size_t type = png.size();
        png.append("IDAT", 4);
        png.append(*stream, at, length);
        const auto* chunk = reinterpret_cast<const Bytef*>(png.data() + type);
        appendBigEndian(png, static_cast<uint32_t>(crc32(0, chunk, static_cast<uInt>(length + 4))));
    }
    png.append(stored.substr(data->end));
    return png;
}

}  // namespace tolvarcli
