#include "lut/CubeRefusal.h"

#include "lut/CubeReader.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace tolvar {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmedLine(std::string_view line) {
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

// Exactly `count` numbers as the reader reads them, and nothing else.
bool holdsNumbers(std::string_view rest, int count, double* first = nullptr) {
    for (int i = 0; i < count; ++i) {
        const auto number = parseLutNumber(rest);
        if (!number) return false;
        if (i == 0 && first != nullptr) *first = *number;
    }
    return trimmedLine(rest).empty();
}

std::string upper(std::string_view word) {
    std::string text(word);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string whyCubeRefused(std::string_view bytes) {
    if (bytes.substr(0, 4) == "ITX3") return "it is a binary LUT, not a Cube text file";
    if (bytes.find('\0') != std::string_view::npos) return "it holds binary data, not text";
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    double size1 = 0, size3 = 0;
    size_t rows = 0;
    size_t start = 0;
    for (int number = 1; start <= bytes.size(); ++number) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = trimmedLine(bytes.substr(start, end - start));
        const std::string at = "line " + std::to_string(number) + ": ";
        start = end + 1;
        if (line.empty()) continue;
        if (std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_') {
            const size_t wordEnd = line.find_first_of(" \t");
            const std::string word = upper(line.substr(0, wordEnd));
            const std::string_view rest = wordEnd == std::string_view::npos ? "" : line.substr(wordEnd);
            if (rows > 0) return at + word + " after the table's values";
            if (word == "LUT_1D_SIZE" || word == "LUT_3D_SIZE") {
                double& size = word == "LUT_1D_SIZE" ? size1 : size3;
                if (size != 0) return at + word + " given twice";
                if (!holdsNumbers(rest, 1, &size) || size != std::floor(size) || size < 2)
                    return at + word + " is not a whole table size the effect reads";
            } else if ((word == "DOMAIN_MIN" || word == "DOMAIN_MAX") && !holdsNumbers(rest, 3)) {
                return at + word + " needs three numbers";
            } else if ((word == "LUT_1D_INPUT_RANGE" || word == "LUT_3D_INPUT_RANGE") && !holdsNumbers(rest, 2)) {
                return at + word + " needs two numbers";
            }
            continue;
        }
        if (size1 == 0 && size3 == 0) return at + "table values before LUT_1D_SIZE or LUT_3D_SIZE";
        if (!holdsNumbers(line, 3)) return at + "a table line holds three numbers";
        ++rows;
    }
    const double expected = size1 + size3 * size3 * size3;
    if (expected == 0) return "no LUT_1D_SIZE or LUT_3D_SIZE";
    if (static_cast<double>(rows) != expected)
        return "the table holds " + std::to_string(rows) + " lines where its sizes ask for " +
               std::to_string(static_cast<long long>(expected));
    return "a table size is larger than the effect reads, or an input range or domain is empty";
}

CheckedCubeFile checkCubeFile(const std::string& file) {
    namespace fs = std::filesystem;
    std::error_code problem;
    const fs::file_status status = fs::status(file, problem);
    if (fs::is_directory(status)) return {{}, "cannot read the LUT file " + file + ": it is a folder"};
    if (!fs::is_regular_file(status)) return {{}, "cannot read the LUT file " + file + ": no such file"};
    const auto size = static_cast<int64_t>(fs::file_size(file, problem));
    const std::string refused = file + " is not a Cube LUT the effect reads: ";
    if (problem) return {{}, "cannot read the LUT file " + file + ": " + problem.message()};
    if (size < 1) return {{}, refused + "the file is empty"};
    if (size > kMaxCubeFileBytes) return {{}, refused + "the file is larger than 160 MiB, the most the effect reads"};
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<size_t>(size), '\0');
    if (!in.read(bytes.data(), size) || in.peek() != std::char_traits<char>::eof())
        return {{}, "cannot read the LUT file " + file + ": it changed while being read"};
    if (parseCube(bytes) == nullptr) return {{}, refused + whyCubeRefused(bytes)};
    return {std::move(bytes), {}};
}

}  // namespace tolvar
