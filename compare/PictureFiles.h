// The files the effect hands to the companion: whole-file atomic writes, and 8-bit RGB pictures as an
// uncompressed PNG and a binary PPM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvar {

// Writes the whole file under a temporary name beside it, then renames it into place, so readers see either
// nothing or the complete file. True on success; a failed temporary file is removed.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

// Checksums of the PNG container: the zlib stream's Adler-32 and the chunks' CRC-32.
uint32_t adler32(const uint8_t* data, size_t size);
uint32_t crc32(const uint8_t* data, size_t size);

// rgb: width x height x 3 bytes, rows top to bottom.
std::vector<uint8_t> pngBytes(const std::vector<uint8_t>& rgb, int width, int height);
std::vector<uint8_t> ppmBytes(const std::vector<uint8_t>& rgb, int width, int height);

// Writes base + ".png", then base + ".ppm"; true when both were written. The PPM is written only after the PNG,
// so its presence marks a finished picture.
bool writePictureFiles(const std::string& base, const std::vector<uint8_t>& rgb, int width, int height);

}  // namespace tolvar
