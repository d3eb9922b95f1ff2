// Pictures on disk for tolvar render, read and written with OpenImageIO: RGBA in memory, 8-bit or float.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvarcli {

enum class SampleType { UInt8, UInt16, Half, Float };
const char* sampleTypeName(SampleType type);  // "8-bit", "16-bit", "half float", "float"

struct Picture {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    SampleType type = SampleType::UInt8;  // as stored in the file
    std::vector<uint8_t> bytes;           // RGBA per pixel when type is UInt8
    std::vector<float> floats;            // RGBA per pixel otherwise

    bool eightBit() const { return type == SampleType::UInt8; }
};

// Size, channels and depth only; nullopt with a message when the file cannot be read or is not a picture
// we render (no colour channels, deep data, several planes).
std::optional<Picture> probePicture(const std::string& path, std::string& error);
std::optional<Picture> readPicture(const std::string& path, std::string& error);

// Writes under a temporary name beside `path` and renames it into place, so a failure leaves no file.
// Float pictures keep float data where the file format holds it; alpha is written when the picture has it
// and the format can hold it.
bool writePicture(const std::string& path, const Picture& picture, std::string& error);

}  // namespace tolvarcli
