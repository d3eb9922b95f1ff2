#include "toolkit/Picture.h"
#include "maths/Samples.h"
#include "toolkit/NamedFile.h"
#include "toolkit/NumberText.h"
#include "toolkit/PngDeflate.h"
#include "toolkit/WholeFile.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <OpenImageIO/strutil.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace tolvartool {

namespace {

namespace fs = std::filesystem;
using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

std::atomic<uint64_t>& largestPicture() {
    static std::atomic<uint64_t> pixels{kDefaultLargestPicture};
    return pixels;
}

// The first of a decoder's complaints says enough; an error message stays one line.
std::string firstLine(const std::string& message, const std::string& fallback) {
    const std::string line = message.substr(0, message.find('\n'));
    return line.empty() ? fallback : line;
}

std::string lastError(const std::string& fallback) { return firstLine(OIIO::geterror(), fallback); }

SampleType sampleTypeOf(const TypeDesc& format) {
    if (format == TypeDesc::UINT8) return SampleType::UInt8;
    if (format == TypeDesc::UINT16) return SampleType::UInt16;
    if (format == TypeDesc::HALF) return SampleType::Half;
    return SampleType::Float;
}

TypeDesc typeDescOf(SampleType type) {
    switch (type) {
        case SampleType::UInt8: return TypeDesc::UINT8;
        case SampleType::UInt16: return TypeDesc::UINT16;
        case SampleType::Half: return TypeDesc::HALF;
        case SampleType::Float: return TypeDesc::FLOAT;
    }
    return TypeDesc::FLOAT;
}

// A message naming `path` with OpenImageIO's own text, where any mention of the temporary name is `path`.
std::string withoutTemporaryName(std::string message, const std::string& temporary, const std::string& path) {
    for (size_t at = message.find(temporary); at != std::string::npos; at = message.find(temporary, at + path.size()))
        message.replace(at, temporary.size(), path);
    return firstLine(message, "the writer failed");
}

uint64_t pixelsOf(int width, int height) { return uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)); }

// A channel count beyond any picture's, which would size the reader's buffers.
constexpr int kMostChannels = 1024;
// Tiles up to this many pixels are read whatever the picture's size (a small picture in 1024 x 1024 tiles).
constexpr uint64_t kLargestTileAllowed = uint64_t{1} << 20;

std::string notEnoughMemory(int width, int height) {
    return "not enough memory for its " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

bool withinLimit(int width, int height, const std::string& path, std::string& error) {
    if (pixelsOf(width, height) <= largestPicture()) return true;
    error = "cannot read " + path + ": its header says " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, more than the " + std::to_string(largestPicture()) +
            " a picture may have (--max-pixels raises the limit)";
    return false;
}

// A GIF's logical screen, which its reader allocates as it opens the file: nullopt for any other file.
std::optional<std::pair<int, int>> gifScreen(const std::string& path) {
    unsigned char header[10] = {};
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    const size_t read = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (read < sizeof header || (std::memcmp(header, "GIF87a", 6) != 0 && std::memcmp(header, "GIF89a", 6) != 0))
        return std::nullopt;
    return std::pair{header[6] | header[7] << 8, header[8] | header[9] << 8};
}

// Where a file's channels go: the colour (three, or one grey), the alpha, and the others, handed on by name.
struct ChannelRoles {
    int colour = 3;
    int alpha = -1;
    std::vector<int> others;  // in the file's order
};

ChannelRoles channelRolesOf(const ImageSpec& layout) {
    ChannelRoles roles;
    roles.colour = layout.nchannels >= 3 ? 3 : 1;
    roles.alpha = layout.alpha_channel;
    // A last second or fourth channel is alpha unless the file names it as something else (an EXR's Z).
    if (roles.alpha < 0 && (layout.nchannels == 2 || layout.nchannels == 4)) {
        const std::string name = layout.channel_name(layout.nchannels - 1);
        if (name.empty() || OIIO::Strutil::iequals(name, "A") || OIIO::Strutil::iequals(name, "alpha"))
            roles.alpha = layout.nchannels - 1;
    }
    for (int c = roles.colour; c < layout.nchannels; ++c)
        if (c != roles.alpha) roles.others.push_back(c);
    return roles;
}

// Opens the first picture of the file and describes it in header and layout.
std::unique_ptr<ImageInput> openInput(const std::string& path, Picture& header, ImageSpec& layout,
                                      std::string& error) {
    if (const auto why = whyNotAFile(path)) {
        error = "cannot read " + path + ": " + *why;
        return nullptr;
    }
    if (const auto screen = gifScreen(path); screen && !withinLimit(screen->first, screen->second, path, error))
        return nullptr;
    // Colour is handed on as the file holds it: straight colour stays straight, never premultiplied.
    ImageSpec config;
    config.attribute("oiio:UnassociatedAlpha", 1);
    auto input = ImageInput::create(path, false, &config);
    if (!input) {
        error = "cannot read " + path + ": " + lastError("not a picture format OpenImageIO reads");
        return nullptr;
    }
    if (!input->open(path, layout, config)) {
        error = "cannot read " + path + ": " + firstLine(input->geterror(), "not a picture format OpenImageIO reads");
        return nullptr;
    }
    if (layout.deep || layout.depth > 1 || layout.nchannels < 1 || layout.width < 1 || layout.height < 1) {
        error = "cannot render " + path + ": not a flat picture with colour channels";
        return nullptr;
    }
    // Refused by what the header claims, before anything is allocated for its pixels.
    if (!withinLimit(layout.width, layout.height, path, error)) return nullptr;
    if (layout.nchannels > kMostChannels) {
        error = "cannot read " + path + ": its header says " + std::to_string(layout.nchannels) +
                " channels, more than the " + std::to_string(kMostChannels) + " a picture may have";
        return nullptr;
    }
    // The reader holds a whole tile at a time: a tile may be no larger than the picture or a small allowance.
    const uint64_t tile = uint64_t(std::max(layout.tile_width, 1)) * uint64_t(std::max(layout.tile_height, 1));
    if (tile > std::max(pixelsOf(layout.width, layout.height), kLargestTileAllowed)) {
        error = "cannot read " + path + ": its header says tiles of " + std::to_string(layout.tile_width) + " x " +
                std::to_string(layout.tile_height) + " pixels, larger than its " + std::to_string(layout.width) +
                " x " + std::to_string(layout.height) + " picture";
        return nullptr;
    }
    header.width = layout.width;
    header.height = layout.height;
    header.hasAlpha = channelRolesOf(layout).alpha >= 0;
    header.type = sampleTypeOf(layout.format);
    header.severalPictures = input->seek_subimage(1, 0);
    // Looking for a second picture in a file of one notes an error on the reader (TIFF does); it is not the file's.
    if (!header.severalPictures) input->geterror();
    // OpenImageIO 2.4's WebP reader, once asked for a picture the file lacks, fails to read its first.
    if (!header.severalPictures && std::string(input->format_name()) == "webp" &&
        !(input->close() && input->open(path, layout, config))) {
        error = "cannot read " + path + ": " + firstLine(input->geterror(), "the file cannot be opened again");
        return nullptr;
    }
    // An EXR's parts are layers of one picture: rendering the first alone would lose the others.
    if (header.severalPictures && std::string(input->format_name()) == "openexr") {
        error = "cannot render " + path + ": it holds several parts (layers), and only one could be written back";
        return nullptr;
    }
    if (header.severalPictures && !input->seek_subimage(0, 0)) {
        error = "cannot read " + path + ": " + lastError("the first picture cannot be read again");
        return nullptr;
    }
    return input;
}

float asFloat(uint8_t value) { return static_cast<float>(value) / 255.0f; }
float asFloat(float value) { return value; }
uint8_t asSample(float value, uint8_t) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }
float asSample(float value, float) { return value; }

// A band of the file's pixels as red, green, blue, alpha (grey pictures repeat their one channel), added to
// rgba, and its other channels added to others.
template <typename T>
void appendPixels(const std::vector<T>& band, int channels, const ChannelRoles& roles, T opaque, std::vector<T>& rgba,
                  std::vector<float>& others) {
    const size_t pixels = band.size() / static_cast<size_t>(channels);
    const size_t start = rgba.size();
    rgba.resize(start + pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const T* p = &band[i * static_cast<size_t>(channels)];
        T* q = &rgba[start + i * 4];
        q[0] = p[0];
        q[1] = roles.colour == 3 ? p[1] : p[0];
        q[2] = roles.colour == 3 ? p[2] : p[0];
        q[3] = roles.alpha >= 0 ? p[roles.alpha] : opaque;
        for (const int c : roles.others) others.push_back(asFloat(p[c]));
    }
}

// A file's sample as a frame's: 8-bit values enter a float frame over 255.
template <typename T, typename F>
F frameSample(T value) {
    if constexpr (std::is_same_v<F, uint8_t>) return value;
    else if constexpr (std::is_same_v<T, uint8_t>) return value * (1.0f / 255);
    else return value;
}

// A band of the file's pixels from row `top` on into the frame's rows, in its channel order, and its other
// channels added to others.
template <typename T, typename F>
void placePixels(const std::vector<T>& band, int top, int channels, const ChannelRoles& roles, F* firstRow,
                 size_t rowSamples, tolvar::ChannelOrder order, std::vector<float>& others) {
    const F opaque = std::is_same_v<F, uint8_t> ? F(255) : F(1);
    const size_t width = rowSamples / 4, stride = static_cast<size_t>(channels);
    const size_t rows = band.size() / (width * stride);
    for (size_t y = 0; y < rows; ++y) {
        const T* p = &band[y * width * stride];
        F* q = firstRow + (static_cast<size_t>(top) + y) * rowSamples;
        for (size_t x = 0; x < width; ++x, p += stride, q += 4) {
            q[order.red] = frameSample<T, F>(p[0]);
            q[order.green] = frameSample<T, F>(roles.colour == 3 ? p[1] : p[0]);
            q[order.blue] = frameSample<T, F>(roles.colour == 3 ? p[2] : p[0]);
            q[order.alpha] = roles.alpha >= 0 ? frameSample<T, F>(p[roles.alpha]) : opaque;
            for (const int c : roles.others) others.push_back(asFloat(p[c]));
        }
    }
}

// Pictures are read and written a band of rows at a time, about this many pixels, in whole multiples of `unit`
// rows: a file's strips, chunks or rows of tiles. A band that ends inside a strip has it decoded twice, and
// only whole ones are decoded and compressed in parallel.
constexpr uint64_t kBandPixels = uint64_t{1} << 20;
// Every usual height of a TIFF strip or an EXR chunk divides it.
constexpr int kStripRows = 64;

int bandRows(int width, int unit) {
    const uint64_t rows = std::max<uint64_t>(kBandPixels / uint64_t(std::max(width, 1)), 1);
    return static_cast<int>((rows + uint64_t(unit) - 1) / uint64_t(unit) * uint64_t(unit));
}

// The picture a band of rows at a time, each band as samples of `type` handed to place(band, top), so that
// memory grows only with what the file really holds: a damaged file claiming a large picture fails at its
// first missing rows.
template <typename T, typename Place>
bool readPixels(ImageInput& input, const ImageSpec& layout, TypeDesc type, Place place) {
    const int channels = layout.nchannels;
    // A tiled file is read in whole rows of tiles: OpenImageIO 2.4 reads the scanlines of a tiled IFF by
    // dividing by zero.
    const bool tiled = layout.tile_width > 0 && layout.tile_height > 0;
    const int rows = std::min(bandRows(layout.width, tiled ? layout.tile_height : kStripRows), layout.height);
    std::vector<T> band;
    for (int top = 0; top < layout.height; top += rows) {
        const int bottom = std::min(top + rows, layout.height);
        band.resize(size_t(bottom - top) * size_t(layout.width) * size_t(channels));
        const bool read =
            tiled ? input.read_tiles(0, 0, layout.x, layout.x + layout.width, layout.y + top, layout.y + bottom,
                                     layout.z, layout.z + 1, 0, channels, type, band.data())
                  : input.read_scanlines(0, 0, layout.y + top, layout.y + bottom, 0, 0, channels, type, band.data());
        if (!read) return false;
        place(band, top);
    }
    return true;
}

// The picture into its own RGBA vector, rgba.
template <typename T>
bool readIntoPicture(ImageInput& input, const ImageSpec& layout, const ChannelRoles& roles, T opaque, TypeDesc type,
                     Picture& picture, std::vector<T>& rgba) {
    // Address space only, until the rows arrive.
    rgba.reserve(pixelsOf(layout.width, layout.height) * 4);
    return readPixels<T>(input, layout, type, [&](const std::vector<T>& band, int) {
        appendPixels<T>(band, layout.nchannels, roles, opaque, rgba, picture.others);
    });
}

// The picture's samples, of `type`, into its frame.
template <typename T>
bool readIntoFrame(ImageInput& input, const ImageSpec& layout, const ChannelRoles& roles, TypeDesc type,
                   Picture& picture) {
    hostsim::World& frame = *picture.frame;
    const tolvar::ChannelOrder order = hostsim::World::channelOrder(frame.kind());
    const auto into = [&](auto* firstRow) {
        const size_t rowSamples = static_cast<size_t>(frame.rowbytes()) / sizeof(*firstRow);
        return readPixels<T>(input, layout, type, [&](const std::vector<T>& band, int top) {
            placePixels(band, top, layout.nchannels, roles, firstRow, rowSamples, order, picture.others);
        });
    };
    if (frame.kind() == hostsim::PixelKind::Bgra32f) return into(frame.pixelFloat(0, 0));
    if constexpr (std::is_same_v<T, uint8_t>) return into(frame.pixel8(0, 0));
    throw std::logic_error("only 8-bit pictures go into 8-bit frames");
}

// The layout of an output picture of `channels` colour channels and `others` other channels: the file's own
// windows and metadata where it has them and the output format holds them.
ImageSpec outputLayout(const Picture& shape, const ImageOutput& output, int channels, int others, TypeDesc type) {
    ImageSpec layout(shape.width, shape.height, channels + others, type);
    layout.alpha_channel = channels == 4 ? 3 : -1;
    for (int i = 0; i < others; ++i) layout.channelnames[size_t(channels + i)] = shape.otherNames[size_t(i)];
    if (!shape.file) return layout;
    const ImageSpec& file = *shape.file;
    if (output.supports("origin")) {
        layout.x = layout.full_x = file.x;
        layout.y = layout.full_y = file.y;
    }
    if (output.supports("displaywindow")) {
        layout.full_x = file.full_x;
        layout.full_y = file.full_y;
        layout.full_width = file.full_width;
        layout.full_height = file.full_height;
    }
    // How the file was stored (its compression, strips, bit depth) is the output writer's own choice.
    const auto storage = [](const std::string& name) {
        return name == "compression" || name == "planarconfig" || name == "openexr:chunkCount" ||
               OIIO::Strutil::starts_with(name, "tiff:") ||
               (OIIO::Strutil::starts_with(name, "oiio:") && name != "oiio:ColorSpace" && name != "oiio:Gamma");
    };
    for (const auto& attribute : file.extra_attribs)
        if (!storage(attribute.name().string())) layout.extra_attribs.push_back(attribute);
    return layout;
}

// Where the writer takes each pixel's colour and alpha from: rows of four samples in `order`.
template <typename T>
struct SourceRows {
    const T* first;
    size_t rowSamples;
    tolvar::ChannelOrder order;
};

// The pixels as the writer takes them, a band of rows at a time (all of them for a tiled output), each band
// packed to exactly the channels written: `channels` of the colour and alpha, each through `convert`, then
// `others` of the other channels. Packed, as some writers mishandle strided 16-bit data; in bands, so that no
// second copy of the picture is made. A writer of half floats is handed half floats, converted as it would
// convert them itself, row by row while the row is at hand.
template <typename U, typename T, typename Convert>
bool writePacked(ImageOutput& output, const Picture& picture, SourceRows<T> source, int channels, int others,
                 Convert convert) {
    const size_t width = static_cast<size_t>(picture.width);
    const size_t pixels = width * static_cast<size_t>(picture.height);
    const size_t stride = size_t(channels + others);
    const size_t kept = pixels == 0 ? 0 : picture.others.size() / pixels;  // other channels held a pixel
    const ImageSpec& layout = output.spec();
    const bool tiled = layout.tile_width > 0;
    const int rows = tiled ? picture.height : bandRows(picture.width, kStripRows);
    const TypeDesc packed = std::is_same_v<U, uint8_t> ? TypeDesc::UINT8 : TypeDesc::FLOAT;
    const bool halves = packed == TypeDesc::FLOAT && layout.format == TypeDesc::HALF;
    const size_t order[4] = {size_t(source.order.red), size_t(source.order.green), size_t(source.order.blue),
                             size_t(source.order.alpha)};
    std::vector<U> band;  // one row at a time when it goes on as half floats
    std::vector<uint16_t> halfBand;  // half floats' bits
    for (int top = 0; top < picture.height; top += rows) {
        const int bottom = std::min(top + rows, picture.height);
        const size_t rowSamples = width * stride, count = static_cast<size_t>(bottom - top);
        band.resize(halves ? rowSamples : count * rowSamples);
        if (halves) halfBand.resize(count * rowSamples);
        for (int y = top; y < bottom; ++y) {
            U* to = halves ? band.data() : band.data() + static_cast<size_t>(y - top) * rowSamples;
            const T* row = source.first + static_cast<size_t>(y) * source.rowSamples;
            const float* other = picture.others.data() + static_cast<size_t>(y) * width * kept;
            for (size_t x = 0; x < width; ++x, to += stride, row += 4, other += kept) {
                for (int c = 0; c < channels; ++c) to[c] = convert(row[order[c]]);
                for (int c = 0; c < others; ++c) to[channels + c] = asSample(other[c], U{});
            }
            if (halves)
                OIIO::convert_pixel_values(TypeDesc::FLOAT, band.data(), TypeDesc::HALF,
                                           halfBand.data() + static_cast<size_t>(y - top) * rowSamples,
                                           static_cast<int>(rowSamples));
        }
        const TypeDesc type = halves ? TypeDesc::HALF : packed;
        const void* data = halves ? static_cast<const void*>(halfBand.data()) : band.data();
        const bool written = tiled ? output.write_image(type, data)
                                   : output.write_scanlines(layout.y + top, layout.y + bottom, layout.z, type, data);
        if (!written) return false;
    }
    return true;
}

// The picture's pixels to the writer, from its frame or its own RGBA.
bool writePicture(ImageOutput& output, const Picture& picture, int channels, int others) {
    const auto same = [](auto value) { return value; };
    const size_t rgbaRow = static_cast<size_t>(picture.width) * 4;
    if (!picture.frame)
        return picture.eightBit()
                   ? writePacked<uint8_t>(output, picture, SourceRows<uint8_t>{picture.bytes.data(), rgbaRow, tolvar::kRgbaOrder},
                                          channels, others, same)
                   : writePacked<float>(output, picture, SourceRows<float>{picture.floats.data(), rgbaRow, tolvar::kRgbaOrder},
                                        channels, others, same);
    const hostsim::World& frame = *picture.frame;
    const tolvar::ChannelOrder order = hostsim::World::channelOrder(frame.kind());
    const size_t rowBytes = static_cast<size_t>(frame.rowbytes());
    if (frame.kind() != hostsim::PixelKind::Bgra32f)
        return writePacked<uint8_t>(output, picture, SourceRows<uint8_t>{frame.pixel8(0, 0), rowBytes, order}, channels,
                                    others, same);
    const SourceRows<float> floats{frame.pixelFloat(0, 0), rowBytes / sizeof(float), order};
    // An 8-bit picture leaves a float frame through the effect's rounding.
    return picture.eightBit() ? writePacked<uint8_t>(output, picture, floats, channels, others, tolvar::videoByte)
                              : writePacked<float>(output, picture, floats, channels, others, same);
}

// The temporary file as the writer's output: every write is checked and the first failure kept with the
// system's reason, which the format libraries' own file writing ignores (PNG, BMP, TGA) or answers by ending
// the process (JPEG). Writes that follow one another are gathered into blocks, as some writers hand over a
// byte or a row at a time (PNM writes every sample by itself).
class CheckedFileOutput final : public OIIO::Filesystem::IOProxy {
public:
    CheckedFileOutput(const std::string& name, int descriptor) : IOProxy(name, Write), descriptor_(descriptor) {
        gathered_.reserve(kBlockBytes);
    }
    CheckedFileOutput(const CheckedFileOutput&) = delete;
    CheckedFileOutput& operator=(const CheckedFileOutput&) = delete;
    const char* proxytype() const override { return "tolvar-checked-file"; }
    size_t write(const void* bytes, size_t size) override {
        const size_t written = pwrite(bytes, size, m_pos);
        m_pos += static_cast<int64_t>(written);
        return written;
    }
    // A failed write is kept and then answered as done: some libraries end the process on a short write, and
    // the failure is reported once the writer is through.
    size_t pwrite(const void* bytes, size_t size, int64_t offset) override {
        end_ = std::max(end_, offset + static_cast<int64_t>(size));
        if (offset != gatheredAt_ + static_cast<int64_t>(gathered_.size()) || gathered_.size() + size > kBlockBytes)
            writeGathered();
        if (size >= kBlockBytes) {
            if (problem_ == 0) problem_ = writeAt(descriptor_, bytes, size, offset);
            return size;
        }
        if (gathered_.empty()) gatheredAt_ = offset;
        const auto* start = static_cast<const char*>(bytes);
        gathered_.insert(gathered_.end(), start, start + size);
        return size;
    }
    size_t pread(void* bytes, size_t size, int64_t offset) override {
        writeGathered();  // a writer reads back what it wrote (TIFF's directories)
        const ssize_t read = ::pread(descriptor_, bytes, size, static_cast<off_t>(offset));
        return read < 0 ? 0 : static_cast<size_t>(read);
    }
    size_t read(void* bytes, size_t size) override {
        const size_t read = pread(bytes, size, m_pos);
        m_pos += static_cast<int64_t>(read);
        return read;
    }
    size_t size() const override { return static_cast<size_t>(end_); }
    ~CheckedFileOutput() override {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    // On disk and closed; false with the system's reason for the first failed write, the flush or the close.
    bool finish(std::string& why) {
        if (descriptor_ < 0) return true;
        writeGathered();
        return closeOnDisk(std::exchange(descriptor_, -1), problem_, why);
    }

private:
    static constexpr size_t kBlockBytes = size_t{1} << 20;

    void writeGathered() {
        if (!gathered_.empty() && problem_ == 0)
            problem_ = writeAt(descriptor_, gathered_.data(), gathered_.size(), gatheredAt_);
        gathered_.clear();
    }

    int descriptor_;
    int problem_ = 0;
    int64_t end_ = 0;
    std::vector<char> gathered_;  // the bytes from gatheredAt_ on, not yet written
    int64_t gatheredAt_ = 0;
};

// A file in memory for the writers that open their file by name (SGI, FITS, HEIF, ICO, RLA): they ignore
// failed writes, and the file they leave on a full disk can have its full length with holes where the pixels
// were, which reads back as black. Their bytes go to disk afterwards through the checked file.
class MemoryFile {
public:
    MemoryFile() : descriptor_(::memfd_create("tolvar-picture", MFD_CLOEXEC)) {}
    ~MemoryFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    bool usable() const { return descriptor_ >= 0; }
    // A name the writers open as a file.
    std::string name() const { return "/proc/self/fd/" + std::to_string(descriptor_); }
    // Every byte the writer left, to `file`; false when the memory file cannot be read.
    bool copyTo(CheckedFileOutput& file) const {
        std::vector<char> block(size_t{1} << 20);
        for (int64_t offset = 0;;) {
            const ssize_t read = ::pread(descriptor_, block.data(), block.size(), static_cast<off_t>(offset));
            if (read < 0 && errno == EINTR) continue;
            if (read < 0) return false;
            if (read == 0) return true;
            file.pwrite(block.data(), static_cast<size_t>(read), offset);
            offset += read;
        }
    }

private:
    int descriptor_;
};

// Formats OpenImageIO writes that hold no picture file: a terminal's picture, nothing at all, and one channel
// of depth.
bool writesNoPictureFile(const std::string& format) { return format == "term" || format == "null" || format == "zfile"; }

}  // namespace

const char* sampleTypeName(SampleType type) {
    switch (type) {
        case SampleType::UInt8: return "8-bit";
        case SampleType::UInt16: return "16-bit";
        case SampleType::Half: return "half float";
        case SampleType::Float: return "float";
    }
    return "float";
}

void setLargestPicture(const std::string& pixels) {
    const auto limit = numberFromText<uint64_t>(pixels);
    if (!limit || *limit < 1)
        throw std::invalid_argument("--max-pixels takes a whole number of pixels, not \"" + pixels + "\"");
    largestPicture() = *limit;
}

std::optional<Picture> probePicture(const std::string& path, std::string& error) {
    Picture header;
    ImageSpec layout;
    auto input = openInput(path, header, layout, error);
    if (!input) return std::nullopt;
    input->close();
    return header;
}

std::optional<Picture> readPicture(const std::string& path, std::string& error) { return readPicture(path, error, {}); }

std::optional<Picture> readPicture(const std::string& path, std::string& error, const FrameFor& frameFor) {
    Picture picture;
    ImageSpec layout;
    auto input = openInput(path, picture, layout, error);
    if (!input) return std::nullopt;
    const ChannelRoles roles = channelRolesOf(layout);
    for (const int c : roles.others) picture.otherNames.push_back(layout.channel_name(c));
    const std::optional<hostsim::PixelKind> kind = frameFor ? frameFor(picture) : std::nullopt;
    bool ok;
    try {
        picture.others.reserve(pixelsOf(layout.width, layout.height) * roles.others.size());
        if (kind) {
            // Address space only, until the rows arrive.
            picture.frame.emplace(*kind, layout.width, layout.height);
            ok = picture.eightBit() ? readIntoFrame<uint8_t>(*input, layout, roles, TypeDesc::UINT8, picture)
                                    : readIntoFrame<float>(*input, layout, roles, TypeDesc::FLOAT, picture);
        } else {
            ok = picture.eightBit()
                     ? readIntoPicture<uint8_t>(*input, layout, roles, 255, TypeDesc::UINT8, picture, picture.bytes)
                     : readIntoPicture<float>(*input, layout, roles, 1.0f, TypeDesc::FLOAT, picture, picture.floats);
        }
        picture.file = std::make_shared<const ImageSpec>(layout);
    } catch (const std::bad_alloc&) {
        error = "cannot read " + path + ": " + notEnoughMemory(layout.width, layout.height);
        return std::nullopt;
    } catch (const std::length_error&) {
        error = "cannot read " + path + ": " + notEnoughMemory(layout.width, layout.height);
        return std::nullopt;
    }
    // A damaged file (a truncated JPEG or PNG) can give a whole picture with an error noted beside it.
    if (!ok || input->has_error()) {
        error = "cannot read " + path + ": " + firstLine(input->geterror(), "the file is damaged");
        return std::nullopt;
    }
    input->close();
    return picture;
}

bool canWritePicture(const std::string& path) {
    const auto output = ImageOutput::create(path);
    OIIO::geterror();  // the reason a writer is missing is not kept for the next caller
    return output && !writesNoPictureFile(output->format_name());
}

OutputBatch::~OutputBatch() {
    for (const Pending& file : pending_)
        if (!file.temporary.empty()) ::unlink(file.temporary.c_str());
}

namespace {

// One picture under the temporary name, through the format's writer on a checked file; false with the
// reason, the temporary file then removed.
bool writeTemporary(const std::string& path, const std::string& temporary, const Picture& shape,
                    const OutputBatch::PixelWriter& pixels, std::string& why) {
    std::optional<CheckedFileOutput> file;  // outlives the writer, which may write into it as it goes
    std::optional<MemoryFile> memory;
    std::vector<unsigned char> storedPng;
    std::optional<OIIO::Filesystem::IOVecOutput> pngInMemory;
    auto output = ImageOutput::create(path);
    if (!output) {
        OIIO::geterror();
        why = "no picture format is known for the file name's extension";
        return false;
    }
    const std::string format = output->format_name();
    if (writesNoPictureFile(format)) {
        why = "tolvar writes no " + format + " files (not a picture file format)";
        return false;
    }
    // Made here first, so that a folder that is missing or not writable is reported in the system's words.
    const int descriptor = makeNewFile(temporary);
    if (descriptor < 0) {
        why = std::strerror(errno);
        return false;
    }
    file.emplace(temporary, descriptor);
    // libpng compresses a picture on one thread: it stores the picture data, into memory, and the data is
    // compressed afterwards on several.
    const bool png = format == "png";
    if (png) {
        // As large as the stored file will be, so that it is not copied as it grows.
        const size_t samples = size_t(shape.hasAlpha ? 4 : 3) * (shape.eightBit() ? 1 : 2);
        storedPng.reserve((size_t(shape.width) * samples + 1) * size_t(shape.height) * 65536 / 65531 + 65536);
        pngInMemory.emplace(storedPng);
    }
    if (!(output->supports("ioproxy") && output->set_ioproxy(png ? static_cast<OIIO::Filesystem::IOProxy*>(&*pngInMemory) : &*file))) memory.emplace();
    const std::string target = memory ? memory->name() : temporary;
    const auto failWith = [&](const std::string& reason) {
        output.reset();  // some writers (HEIF) write their file once more as they are destroyed
        std::string system;
        why = !file->finish(system) ? system : withoutTemporaryName(reason, target, path);
        ::unlink(temporary.c_str());
        return false;
    };
    if (memory && !memory->usable()) return failWith(std::string("no memory for the file: ") + std::strerror(errno));

    int channels = shape.hasAlpha && output->supports("alpha") ? 4 : 3;
    // Channels beyond colour and alpha only where the format holds any number of channels.
    const int others = output->supports("nchannels") ? static_cast<int>(shape.otherNames.size()) : 0;
    // OpenImageIO 2.4's PNM writer scrambles 16-bit samples; PNM files are written with 8 bits.
    const bool pnm = format == "pnm";
    ImageSpec layout = outputLayout(shape, *output, channels, others, pnm ? TypeDesc::UINT8 : typeDescOf(shape.type));
    if (channels == 4) layout.attribute("oiio:UnassociatedAlpha", 1);
    // OpenImageIO 2.4's TIFF writer fails on its empty Exif block when it writes through our file; we have none.
    layout.attribute("tiff:write_exif", 0);
    // The HEIF writer takes AV1 from the name's extension, which the memory file's name does not have.
    if (format == "heif" && OIIO::Strutil::iends_with(path, ".avif")) layout.attribute("compression", "avif");
    if (png) {
        layout.attribute("png:compressionLevel", 0);
        layout.attribute("png:filter", 0x08);  // libpng's PNG_FILTER_NONE: the rows are filtered afterwards, on several threads
    }
    if (!output->open(target, layout)) return failWith(output->geterror());
    const bool written = pixels(*output, channels, others);
    const bool closed = output->close();
    if (!written || !closed || output->has_error()) return failWith(firstLine(output->geterror(), "the writer failed"));
    if (memory && !memory->copyTo(*file)) return failWith(std::string("the file in memory: ") + std::strerror(errno));
    if (png && !writeCompressedPng(storedPng, [&](std::string_view bytes) { file->write(bytes.data(), bytes.size()); }))
        return failWith("the PNG writer left no picture data to compress");
    if (!file->finish(why)) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool OutputBatch::writeWith(const std::string& path, const Picture& shape, const PixelWriter& pixels,
                            std::string& error) {
    std::error_code ignored;
    std::string why = fs::is_directory(path, ignored) ? "it is a folder" : "";
    if (why.empty()) {
        const std::string temporary = temporaryNameBeside(path);
        std::list<Pending>::iterator place;
        {
            // Noted first, so that the destructor removes it should anything throw.
            const std::lock_guard hold(lock_);
            if (const auto reserved = reserved_.find(path); reserved != reserved_.end()) {
                place = reserved->second;
                place->temporary = temporary;
                reserved_.erase(reserved);
            } else {
                place = pending_.insert(pending_.end(), {temporary, path});
            }
        }
        try {
            if (writeTemporary(path, temporary, shape, pixels, why)) return true;
        } catch (const std::bad_alloc&) {
            why = notEnoughMemory(shape.width, shape.height);
        }
        ::unlink(temporary.c_str());
        const std::lock_guard hold(lock_);
        pending_.erase(place);
    }
    error = "cannot write " + path + ": " + why;
    return false;
}

bool OutputBatch::write(const std::string& path, const Picture& picture, std::string& error) {
    return writeWith(path, picture, [&](ImageOutput& output, int channels, int others) {
        return writePicture(output, picture, channels, others);
    }, error);
}

bool OutputBatch::writeBands(const std::string& path, int width, int height, const NextBand& nextBand,
                             std::string& error) {
    Picture shape;
    shape.width = width;
    shape.height = height;
    std::vector<uint8_t> band;
    return writeWith(path, shape, [&](ImageOutput& output, int, int) {
        for (int top = 0; top < height;) {
            const int rows = nextBand(band);
            if (rows < 1 || top + rows > height || band.size() != static_cast<size_t>(rows) * width * 3) return false;
            if (!output.write_scanlines(top, top + rows, 0, TypeDesc::UINT8, band.data())) return false;
            top += rows;
        }
        return true;
    }, error);
}

void OutputBatch::reserve(const std::vector<std::string>& paths) {
    const std::lock_guard hold(lock_);
    for (const std::string& path : paths)
        if (!reserved_.contains(path)) reserved_.emplace(path, pending_.insert(pending_.end(), {"", path}));
}

bool OutputBatch::commit(std::string& error) {
    for (const auto& [path, place] : reserved_) pending_.erase(place);
    reserved_.clear();
    std::vector<std::string> moved;
    for (auto file = pending_.begin(); file != pending_.end(); file = pending_.erase(file)) {
        std::error_code problem;
        fs::rename(file->temporary, file->path, problem);
        if (problem) {
            error = "cannot write " + file->path + ": " + problem.message();
            if (!moved.empty())
                error += "; already written: " + moved.front() + (moved.size() > 1 ? " .. " + moved.back() : "");
            return false;
        }
        moved.push_back(file->path);
    }
    return true;
}

}  // namespace tolvartool
