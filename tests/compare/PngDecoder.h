// An outside check of the pictures the effect writes: libpng reads them back.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace testpng {

struct Decoded {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// The pixels of an image libpng has begun to read, when it is an 8-bit RGB picture.
inline Decoded finishDecoding(png_image& image) {
    Decoded out;
    if (image.format != PNG_FORMAT_RGB) {
        png_image_free(&image);
        return out;
    }
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) return out;
    out.ok = true;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    return out;
}

// Reads an 8-bit RGB PNG with libpng, which checks every chunk's CRC and the zlib stream's Adler-32.
inline Decoded decodePng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    return finishDecoding(image);
}

// The same of a PNG held in memory.
inline Decoded decodePngBytes(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    return finishDecoding(image);
}

// The header and pixels of a binary PPM as the effect writes it ("P6\n%d %d\n255\n").
inline Decoded decodePpm(const std::filesystem::path& path) {
    Decoded out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return out;
    int maximum = 0;
    if (std::fscanf(file, "P6\n%d %d\n%d", &out.width, &out.height, &maximum) == 3 && maximum == 255 &&
        std::fgetc(file) == '\n') {
        out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
        out.ok = std::fread(out.rgb.data(), 1, out.rgb.size(), file) == out.rgb.size() && std::fgetc(file) == EOF;
    }
    std::fclose(file);
    return out;
}

// Both files of a picture agree with each other and hold width x height pixels.
inline ::testing::AssertionResult pictureFilesAgree(const std::string& base, int width, int height) {
    const Decoded png = decodePng(base + ".png");
    const Decoded ppm = decodePpm(base + ".ppm");
    if (!png.ok) return ::testing::AssertionFailure() << base << ".png does not decode";
    if (!ppm.ok) return ::testing::AssertionFailure() << base << ".ppm does not read";
    if (png.width != width || png.height != height || ppm.width != width || ppm.height != height)
        return ::testing::AssertionFailure() << base << ": png " << png.width << "x" << png.height << ", ppm "
                                             << ppm.width << "x" << ppm.height << ", expected " << width << "x" << height;
    if (png.rgb != ppm.rgb) return ::testing::AssertionFailure() << base << ": png and ppm pixels differ";
    return ::testing::AssertionSuccess();
}

}  // namespace testpng
