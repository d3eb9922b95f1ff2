/*
 * Encodes rows of 8-bit samples into a string through libpng, whose write callback appends each
 * piece of output as it is produced. Errors inside libpng jump back to one point, which frees its
 * structures and throws.
 */
#include "webgrade/Png.h"

#include <png.h>

#include <stdexcept>

namespace webgrade {

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

}  // namespace

std::string encodePng(int width, int height, int channels, const uint8_t* pixels, size_t stride) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::runtime_error("cannot start a PNG picture");
    }
    // libpng reports an error by jumping here, so this must be set before the calls below that can
    // fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("cannot write a PNG picture");
    }
    png_set_write_fn(png, &bytes, append, noFlush);
    png_set_compression_level(png, 1);
    // The Sub filter stores each byte's difference from the pixel to its left, cheap to compute
    // and kind to light compression.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // The offset is widened to size_t before multiplying, so large pictures do not overflow int.
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + static_cast<size_t>(y) * stride));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

}  // namespace webgrade
