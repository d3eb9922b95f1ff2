#include "lut/CubeReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <utility>

namespace tolvar {
namespace {

constexpr int kMantissaDigits = 19;           // what fits a 64-bit unsigned integer
constexpr int64_t kExponentCap = 100'000;     // a written exponent stops growing past this
constexpr int64_t kExponentLimit = 400;       // beyond it a value is infinite or zero
constexpr int32_t kMax1DSize = 65536;
constexpr int32_t kMax3DSize = 129;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameWord(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (upper(word[i]) != keyword[i]) return false;
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && isBlank(text[begin])) ++begin;
    size_t end = text.size();
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Exactly N numbers and nothing else.
template <size_t N>
bool readNumbers(std::string_view rest, std::array<double, N>& out) {
    for (double& value : out) {
        const auto number = parseLutNumber(rest);
        if (!number) return false;
        value = *number;
    }
    return trimBlanks(rest).empty();
}

// A table size: one whole number within [low, high].
std::optional<int32_t> readSize(std::string_view rest, int32_t low, int32_t high) {
    std::array<double, 1> value{};
    if (!readNumbers(rest, value)) return std::nullopt;
    const double size = value[0];
    if (size != std::floor(size) || size < low || size > high) return std::nullopt;
    return static_cast<int32_t>(size);
}

using Range = std::pair<double, double>;

struct CubeHeader {
    int32_t n1 = 0;
    int32_t n3 = 0;
    std::array<double, 3> domainMin{0.0, 0.0, 0.0};
    std::array<double, 3> domainMax{1.0, 1.0, 1.0};
    bool domainPresent = false;
    std::optional<Range> range1;
    std::optional<Range> range3;
};

// Applies one keyword line to the header; false refuses the file.
bool readKeyword(std::string_view line, CubeHeader& header) {
    size_t wordEnd = 0;
    while (wordEnd < line.size() && !isBlank(line[wordEnd])) ++wordEnd;
    const std::string_view word = line.substr(0, wordEnd);
    const std::string_view rest = line.substr(wordEnd);

    if (sameWord(word, "LUT_1D_SIZE") || sameWord(word, "LUT_3D_SIZE")) {
        const bool is1D = sameWord(word, "LUT_1D_SIZE");
        int32_t& size = is1D ? header.n1 : header.n3;
        if (size != 0) return false;
        const auto value = readSize(rest, 2, is1D ? kMax1DSize : kMax3DSize);
        if (!value) return false;
        size = *value;
        return true;
    }
    if (sameWord(word, "DOMAIN_MIN") || sameWord(word, "DOMAIN_MAX")) {
        auto& ends = sameWord(word, "DOMAIN_MIN") ? header.domainMin : header.domainMax;
        if (!readNumbers(rest, ends)) return false;
        header.domainPresent = true;
        return true;
    }
    if (sameWord(word, "LUT_1D_INPUT_RANGE") || sameWord(word, "LUT_3D_INPUT_RANGE")) {
        std::array<double, 2> ends{};
        if (!readNumbers(rest, ends)) return false;
        (sameWord(word, "LUT_1D_INPUT_RANGE") ? header.range1 : header.range3) = Range{ends[0], ends[1]};
        return true;
    }
    return true;  // a title or any other keyword is ignored with its line
}

// Sets a table's lo and k per channel from its own range, else the domain, else 0 .. 1.
bool placeTable(const CubeHeader& header, const std::optional<Range>& ownRange, int32_t n,
                std::array<float, 3>& lo, std::array<float, 3>& k) {
    for (int channel = 0; channel < 3; ++channel) {
        Range range{0.0, 1.0};
        if (ownRange)
            range = *ownRange;
        else if (header.domainPresent)
            range = {header.domainMin[channel], header.domainMax[channel]};
        const auto [low, high] = range;
        if (!(low < high)) return false;
        lo[channel] = static_cast<float>(low);
        k[channel] = n == 0 ? 0.0f : static_cast<float>((n - 1) / (high - low));
        // A huge range end would round to an infinite float start; such a table has no usable position.
        if (!std::isfinite(lo[channel]) || !std::isfinite(k[channel])) return false;
    }
    return true;
}

std::shared_ptr<const Lut> parseCubeText(std::string_view text) {
    CubeHeader header;
    Lut lut;
    bool sawData = false;
    size_t expected = 0;

    // The next line feed and carriage return, each found once (a file may use either alone).
    size_t nextFeed = text.find('\n');
    size_t nextReturn = text.find('\r');
    size_t lineStart = 0;
    for (;;) {
        if (nextFeed < lineStart) nextFeed = text.find('\n', lineStart);
        if (nextReturn < lineStart) nextReturn = text.find('\r', lineStart);
        const size_t lineEnd = std::min({nextFeed, nextReturn, text.size()});
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trimBlanks(line);

        if (line.empty()) {
            // nothing to do
        } else if (isLetter(line[0]) || line[0] == '_') {
            if (sawData || !readKeyword(line, header)) return nullptr;
        } else {
            if (!sawData) {
                if (header.n1 == 0 && header.n3 == 0) return nullptr;
                const size_t n3 = static_cast<size_t>(header.n3);
                expected = 3 * (static_cast<size_t>(header.n1) + n3 * n3 * n3);
                lut.data.reserve(expected);
                sawData = true;
            }
            std::array<double, 3> rgb{};
            if (!readNumbers(line, rgb) || lut.data.size() + 3 > expected) return nullptr;
            for (double value : rgb) lut.data.push_back(static_cast<float>(value));
        }

        if (lineEnd == text.size()) break;
        lineStart = lineEnd + 1;
    }

    if (!sawData || lut.data.size() != expected) return nullptr;
    if (!placeTable(header, header.range1, header.n1, lut.lo1, lut.k1)) return nullptr;
    if (!placeTable(header, header.range3, header.n3, lut.lo3, lut.k3)) return nullptr;
    lut.n1 = header.n1;
    lut.n3 = header.n3;
    lut.serial = nextLutSerial();
    return std::make_shared<const Lut>(std::move(lut));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<double> parseLutNumber(std::string_view& rest) {
    size_t i = 0;
    const size_t end = rest.size();
    while (i < end && isBlank(rest[i])) ++i;

    bool negative = false;
    if (i < end && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';

    uint64_t mantissa = 0;
    int significant = 0;   // digits taken into the mantissa; leading zeros do not count
    int64_t exponent = 0;  // decimal exponent of the mantissa's last digit
    bool anyDigit = false;
    for (; i < end && isDigit(rest[i]); ++i) {
        anyDigit = true;
        const unsigned digit = static_cast<unsigned>(rest[i] - '0');
        if (significant == kMantissaDigits) {
            ++exponent;
        } else if (mantissa != 0 || digit != 0) {
            mantissa = mantissa * 10 + digit;
            ++significant;
        }
    }
    if (i < end && rest[i] == '.') {
        for (++i; i < end && isDigit(rest[i]); ++i) {
            anyDigit = true;
            if (significant == kMantissaDigits) continue;  // beyond the mantissa: dropped
            const unsigned digit = static_cast<unsigned>(rest[i] - '0');
            if (mantissa != 0 || digit != 0) {
                mantissa = mantissa * 10 + digit;
                ++significant;
            }
            --exponent;
        }
    }
    if (!anyDigit) return std::nullopt;

    if (i < end && (rest[i] == 'e' || rest[i] == 'E')) {
        size_t j = i + 1;
        bool exponentNegative = false;
        if (j < end && (rest[j] == '+' || rest[j] == '-')) exponentNegative = rest[j++] == '-';
        if (j == end || !isDigit(rest[j])) return std::nullopt;
        int64_t written = 0;
        for (; j < end && isDigit(rest[j]); ++j)
            if (written <= kExponentCap) written = written * 10 + (rest[j] - '0');
        exponent += exponentNegative ? -written : written;
        i = j;
    }
    if (i < end && !isBlank(rest[i])) return std::nullopt;

    double value = 0.0;
    // A zero mantissa is zero at any exponent (0 x 10^400 would otherwise be 0 x infinity).
    if (mantissa != 0) {
        if (exponent > kExponentLimit)
            value = std::numeric_limits<double>::infinity();
        else if (exponent >= 0)
            value = static_cast<double>(mantissa) * std::pow(10.0, static_cast<double>(exponent));
        else if (exponent >= -kExponentLimit)
            value = static_cast<double>(mantissa) / std::pow(10.0, static_cast<double>(-exponent));
    }
    if (negative) value = -value;
    if (!std::isfinite(value)) return std::nullopt;
    rest.remove_prefix(i);
    return value;
}

std::shared_ptr<const Lut> parseCube(std::string_view bytes) noexcept {
    try {
        if (bytes.substr(0, 4) == "ITX3") return nullptr;
        if (bytes.find('\0') != std::string_view::npos) return nullptr;
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        return parseCubeText(bytes);
    } catch (const std::exception&) {  // an allocation failure: no table
        return nullptr;
    }
}

std::shared_ptr<const Lut> readCubeFile(const std::string& path, int64_t examinedSize) noexcept {
    if (examinedSize < 1 || examinedSize > kMaxCubeFileBytes) return nullptr;
    try {
        const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
        if (!file) return nullptr;
        // One byte more than expected tells a file that grew since it was examined.
        std::string buffer(static_cast<size_t>(examinedSize) + 1, '\0');
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        if (got == 0 || got > static_cast<size_t>(examinedSize)) return nullptr;
        return parseCube(std::string_view(buffer.data(), got));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace tolvar
