/*
 * Checks a path's kind and size, reads the file whole and runs it through readCube, keeping the
 * bytes and dropping the table; a failed step returns its own sentence instead.
 */
#include "lut/CubeRefusal.h"

#include "lut/CubeReader.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace tolvar {

CheckedCubeFile checkCubeFile(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code problem;
    const fs::file_status status = fs::status(file, problem);
    if (fs::is_directory(status)) return {{}, "cannot read the LUT file " + file + ": it is a folder"};
    if (!fs::is_regular_file(status)) return {{}, "cannot read the LUT file " + file + ": no such file"};
    // A failed size query returns the largest unsigned value, -1 after the cast, so `problem` must
    // be tested before the size, or the file would be reported as empty.
    const auto size = static_cast<int64_t>(fs::file_size(file, problem));
    const std::string refused = file + " is not a Cube LUT the effect reads: ";
    if (problem) return {{}, "cannot read the LUT file " + file + ": " + problem.message()};
    if (size < 1) return {{}, refused + "the file is empty"};
    if (size > kMaxCubeFileBytes) return {{}, refused + "the file is larger than 160 MiB, the most the effect reads"};
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), size) || in.peek() != std::char_traits<char>::eof())
        return {{}, "cannot read the LUT file " + file + ": it changed while being read"};
    if (const CubeReading reading = readCube(bytes); reading.lut == nullptr) return {{}, refused + reading.refusal};
    return {std::move(bytes), {}};
}

}  // namespace tolvar
