/*
 * Encodes packed 8-bit RGB as PNG or PPM bytes and puts them on disk through a temporary file and
 * a rename. pngBytes adds a filter byte to each row, lets storedZlib wrap the rows without
 * compressing them, and frames the result with putChunk, which appends the CRC. writePictureFiles
 * runs both encoders in turn and stops at the first write that fails.
 */
#include "compare/PictureFiles.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace tolvar {
namespace {

constexpr size_t kStoredBlockMax = 65535;  // a stored deflate block holds at most this many bytes

// Shared by all threads that write. Together with the process id it gives each write its own
// temporary name, so parallel writers of one path do not mix their bytes. Relaxed order is enough,
// because only the distinct values matter.
std::atomic<uint32_t>& writeCounter() {
    static std::atomic<uint32_t> counter{0};
    return counter;
}

// One entry per byte value, built at the first call; the language makes that initialisation of a
// local static thread-safe.
const std::array<uint32_t, 256>& crcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// PNG lengths, sizes and CRCs and the zlib checksum are stored with the highest byte first.
void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const std::vector<uint8_t>& data) {
    putBigEndian(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length, so its start is remembered here,
    // after the length has been written.
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBigEndian(out, crc32(out.data() + typeAt, 4 + data.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z;
    // Five bytes of block header per full block; the 16 covers the 2-byte stream header, the last
    // block's 5 bytes and the 4-byte checksum.
    z.reserve(raw.size() + raw.size() / kStoredBlockMax * 5 + 16);
    // Names deflate with a 32K window. The two bytes must form a multiple of 31: 0x7801 is 30721,
    // or 31 x 991.
    z.push_back(0x78);
    z.push_back(0x01);
    size_t at = 0;
    // Runs at least once, because even empty input needs one block marked as final.
    do {
        const size_t len = std::min(kStoredBlockMax, raw.size() - at);
        const bool last = at + len == raw.size();
        z.push_back(last ? 1 : 0);
        // The length goes low byte first, followed by its one's complement, which decoders check.
        // A full block of 65535 gives FF FF 00 00.
        z.push_back(static_cast<uint8_t>(len));
        z.push_back(static_cast<uint8_t>(len >> 8));
        z.push_back(static_cast<uint8_t>(~len));
        z.push_back(static_cast<uint8_t>(~len >> 8));
        z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + len));
        at += len;
    } while (at < raw.size());
    putBigEndian(z, adler32(raw.data(), raw.size()));
    return z;
}

std::string ppmHeader(int width, int height) {
    char header[64];
    std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", width, height);
    return header;
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp-%d-%u", static_cast<int>(::getpid()),
                  writeCounter().fetch_add(1, std::memory_order_relaxed));
    // The temporary file lies in the target's own folder, since rename replaces a file atomically
    // only within one file system.
    const std::string temporary = path + suffix;
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    // An empty vector may have a null data pointer, so fwrite is skipped; the empty file is still
    // created.
    const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
    // fclose flushes the buffered bytes, so a full disk may show only here. The rename must wait
    // for its result.
    const bool closed = std::fclose(file) == 0;
    if (!closed || written != bytes.size() || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// a is 1 plus the sum of the bytes and b the sum of all values a takes, both modulo 65521. The
// single byte 97 gives a = 98 and b = 98, so 0x00620062.
uint32_t adler32(const uint8_t* data, size_t size) {
    constexpr uint32_t kModulus = 65521;
    constexpr size_t kRun = 5552;  // the longest run whose sums cannot overflow 32 bits
    uint32_t a = 1, b = 0;
    while (size > 0) {
        const size_t run = std::min(size, kRun);
        for (size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        // Reducing once per run instead of once per byte gives the same result, because the sums
        // have not overflowed yet.
        a %= kModulus;
        b %= kModulus;
        data += run;
        size -= run;
    }
    return (b << 16) | a;
}

// Works a byte at a time through the table. The register starts inverted and is inverted again at
// the end, so empty input gives 0.
uint32_t crc32(const uint8_t* data, size_t size) {
    const std::array<uint32_t, 256>& table = crcTable();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> pngBytes(const std::vector<uint8_t>& rgb, int width, int height) {
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = rgb.begin() + static_cast<ptrdiff_t>(rowBytes * static_cast<size_t>(y));
        raw.insert(raw.end(), row, row + static_cast<ptrdiff_t>(rowBytes));
    }

    std::vector<uint8_t> header;
    putBigEndian(header, static_cast<uint32_t>(width));
    putBigEndian(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The header chunk must come first and the end chunk last.
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", storedZlib(raw));
    putChunk(png, "IEND", {});
    return png;
}

std::vector<uint8_t> ppmBytes(const std::vector<uint8_t>& rgb, int width, int height) {
    const std::string header = ppmHeader(width, height);
    std::vector<uint8_t> ppm(header.begin(), header.end());
    // Widening width first makes the whole product size_t, so it is not computed in int.
    ppm.insert(ppm.end(), rgb.begin(), rgb.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(width) * height * 3));
    return ppm;
}

bool writePictureFiles(const std::string& base, const std::vector<uint8_t>& rgb, int width, int height) {
    if (!writeFileAtomically(base + ".png", pngBytes(rgb, width, height))) return false;
    return writeFileAtomically(base + ".ppm", ppmBytes(rgb, width, height));
}

}  // namespace tolvar
