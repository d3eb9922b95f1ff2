// Pictures on disk for tolvar render, read and written with OpenImageIO: RGBA in memory, 8-bit or float, or
// straight in the frame a host hands the effect.
#pragma once

#include "hostsim/HostRender.h"

#include <OpenImageIO/oiioversion.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

OIIO_NAMESPACE_BEGIN
class ImageOutput;
class ImageSpec;
OIIO_NAMESPACE_END

namespace tolvartool {

enum class SampleType { UInt8, UInt16, Half, Float };
const char* sampleTypeName(SampleType type);  // "8-bit", "16-bit", "half float", "float"

struct Picture {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    SampleType type = SampleType::UInt8;  // as stored in the file
    bool severalPictures = false;         // a multi-page file: only the first picture is read (never an EXR's parts)
    std::vector<uint8_t> bytes;           // RGBA per pixel when type is UInt8
    std::vector<float> floats;            // RGBA per pixel otherwise
    // The colour and alpha in a host's frame instead of bytes or floats (both then empty), for a picture read
    // straight into the frame it renders in; an 8-bit picture in a float frame holds its values over 255.
    std::optional<hostsim::World> frame;
    // What the file holds beside colour and alpha, handed on to an output format that holds it: the file's own
    // description (data and display windows, metadata such as orientation, colour space, ICC profile), and its
    // other channels by name, their values as float pixel by pixel.
    std::shared_ptr<const OIIO::ImageSpec> file;
    std::vector<std::string> otherNames;
    std::vector<float> others;

    bool eightBit() const { return type == SampleType::UInt8; }
};

// A picture whose header claims more pixels than this is refused before its pixels are read (about 16K x
// 16K); --max-pixels changes it for the run.
constexpr uint64_t kDefaultLargestPicture = uint64_t{1} << 28;
// The value of --max-pixels, for tolvar render and tolvar grade alike; std::invalid_argument for anything but a
// whole number of pixels from 1.
void setLargestPicture(const std::string& pixels);

// Size, channels and depth only; nullopt with a message when the file cannot be read or is not a picture
// we render (no colour channels, deep data, several planes).
std::optional<Picture> probePicture(const std::string& path, std::string& error);
std::optional<Picture> readPicture(const std::string& path, std::string& error);
// The same, its colour and alpha read straight into a frame of the kind `frameFor` chooses from the header
// (nothing: into bytes or floats), which spares a copy of the whole picture on each side of the render.
using FrameFor = std::function<std::optional<hostsim::PixelKind>(const Picture& header)>;
std::optional<Picture> readPicture(const std::string& path, std::string& error, const FrameFor& frameFor);
// True when a picture can be written under this name: a writer is known for its extension.
bool canWritePicture(const std::string& path);

// Output pictures written under temporary names beside their places and moved into place together at the
// end, so an error or an interruption part-way leaves none of them and no temporary file behind.
// Float pictures keep float data where the file format holds it; alpha is written straight (as read) when
// the picture has it and the format can hold it.
class OutputBatch {
public:
    OutputBatch() = default;
    ~OutputBatch();  // removes every temporary file not moved into place
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    // Several threads may write at once; commit comes once they are through.
    bool write(const std::string& path, const Picture& picture, std::string& error);
    // Keeps these files' places in the order of moving into place, whatever order they are written in.
    void reserve(const std::vector<std::string>& paths);
    // An 8-bit RGB picture handed over a band of rows at a time, top to bottom, so that only one band is ever
    // in memory: `nextBand` fills `rows` with the next rows, packed, and answers how many they are.
    using NextBand = std::function<int(std::vector<uint8_t>& rows)>;
    bool writeBands(const std::string& path, int width, int height, const NextBand& nextBand, std::string& error);
    // Moves every file into place in the order reserved, then written; on a failure the message names those
    // already moved.
    bool commit(std::string& error);

    // Hands an open writer the pixels, in the channels it writes (3, or 4 with alpha), then `others` channels
    // beside the colour.
    using PixelWriter = std::function<bool(OIIO::ImageOutput& output, int channels, int others)>;

private:
    bool writeWith(const std::string& path, const Picture& shape, const PixelWriter& pixels, std::string& error);

    struct Pending {
        std::string temporary, path;  // no temporary: reserved, not yet written
    };
    std::mutex lock_;
    std::list<Pending> pending_;
    std::unordered_map<std::string, std::list<Pending>::iterator> reserved_;  // not yet written
};

}  // namespace tolvartool
