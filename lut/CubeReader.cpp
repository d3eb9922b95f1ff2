/*
 * Reads the text of a Cube LUT into a Lut, or gives the reason it was refused. Bytes pass a check
 * for binary content, then one walk over the lines sends keywords to a CubeHeader and appends
 * number lines to the table in file order. A size must come before the first table line, since it
 * fixes how many values are expected, and no keyword may follow. Once the row count matches, each
 * table gets its start and scale from the header's ranges. The public readers are noexcept: a
 * failure comes back as a null table.
 */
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

// Only `word` is raised to capitals, so `keyword` must already be written in them.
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

// One number as written, overflowing to infinity; drops it from the front of `rest` when it reads.
std::optional<double> scanLutNumber(std::string_view& rest) {
    // Gathers up to 19 digits as a whole number with a decimal exponent, then scales once.
    // "-0.025e1 7" gives mantissa 25 and exponent -3, the written exponent makes that -2, and 25 /
    // 100 negated is -0.25, with " 7" left in `rest`. On failure `rest` is untouched, because it
    // is only cut at the very end.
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
            // A whole-number digit that no longer fits still makes the value ten times larger, so
            // it is counted in the exponent.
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
            // Zeros right after the point are counted here although they never enter the mantissa:
            // 0.05 is 5 with exponent -2.
            --exponent;
        }
    }
    // "5." and ".5" both read, but a lone sign or point does not.
    if (!anyDigit) return std::nullopt;

    if (i < end && (rest[i] == 'e' || rest[i] == 'E')) {
        size_t j = i + 1;
        bool exponentNegative = false;
        if (j < end && (rest[j] == '+' || rest[j] == '-')) exponentNegative = rest[j++] == '-';
        if (j == end || !isDigit(rest[j])) return std::nullopt;
        int64_t written = 0;
        // Once past the cap, further digits are read but not added, so `written` stays at or below
        // 1,000,009 however long the exponent is and cannot overflow.
        for (; j < end && isDigit(rest[j]); ++j)
            if (written <= kExponentCap) written = written * 10 + (rest[j] - '0');
        exponent += exponentNegative ? -written : written;
        i = j;
    }
    // A number must end at a blank or at the end of the text, so "0.1,0.2" and "1.2.3" are refused
    // rather than read in part.
    if (i < end && !isBlank(rest[i])) return std::nullopt;

    double value = 0.0;
    // A zero mantissa is zero at any exponent (0 x 10^400 would otherwise be 0 x infinity).
    if (mantissa != 0) {
        // The mantissa is below 10^19, so past these limits the result is surely too large or too
        // small for a double. A negative exponent divides by a positive power because 10 is exact
        // in a double and 0.1 is not.
        if (exponent > kExponentLimit)
            value = std::numeric_limits<double>::infinity();
        else if (exponent >= 0)
            value = static_cast<double>(mantissa) * std::pow(10.0, static_cast<double>(exponent));
        else if (exponent >= -kExponentLimit)
            value = static_cast<double>(mantissa) / std::pow(10.0, static_cast<double>(-exponent));
    }
    if (negative) value = -value;
    rest.remove_prefix(i);
    return value;
}

// Exactly N numbers and nothing else.
template <size_t N>
bool readNumbers(std::string_view rest, std::array<double, N>& out) {
    // parseLutNumber moves `rest` on past each number. A failure can leave `out` partly
    // overwritten, so callers give up on the file then.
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
    // The limits are tested before the cast, so the value always fits. Any spelling of a whole
    // number passes, such as "33.0" or "3.3e1"; "33.5" does not.
    if (size != std::floor(size) || size < low || size > high) return std::nullopt;
    return static_cast<int32_t>(size);
}

using Range = std::pair<double, double>;

// What the keyword lines have said so far. A size of 0 means not given, which stays unambiguous
// because readSize accepts nothing below 2.
struct CubeHeader {
    int32_t n1 = 0;
    int32_t n3 = 0;
    std::array<double, 3> domainMin{0.0, 0.0, 0.0};
    std::array<double, 3> domainMax{1.0, 1.0, 1.0};
    // Set by either domain line; the end that was not given keeps its default, so DOMAIN_MAX 2 2 2
    // alone means 0 to 2.
    bool domainPresent = false;
    std::optional<Range> range1;
    std::optional<Range> range3;
};

// Applies one keyword line to the header; a refusal names the rule the line breaks.
std::optional<std::string> readKeyword(std::string_view line, CubeHeader& header) {
    // An empty result covers both a line that was applied and one that was ignored. A repeated
    // size is refused, while a repeated domain or range line replaces the earlier one.
    size_t wordEnd = 0;
    while (wordEnd < line.size() && !isBlank(line[wordEnd])) ++wordEnd;
    const std::string_view word = line.substr(0, wordEnd);
    const std::string_view rest = line.substr(wordEnd);

    if (sameWord(word, "LUT_1D_SIZE") || sameWord(word, "LUT_3D_SIZE")) {
        const bool is1D = sameWord(word, "LUT_1D_SIZE");
        const std::string name = is1D ? "LUT_1D_SIZE" : "LUT_3D_SIZE";
        int32_t& size = is1D ? header.n1 : header.n3;
        if (size != 0) return name + " given twice";
        const auto value = readSize(rest, 2, is1D ? kMax1DSize : kMax3DSize);
        if (!value) return name + " is not a whole table size the effect reads (2 to " +
                           std::to_string(is1D ? kMax1DSize : kMax3DSize) + ")";
        size = *value;
        return std::nullopt;
    }
    if (sameWord(word, "DOMAIN_MIN") || sameWord(word, "DOMAIN_MAX")) {
        const bool isMin = sameWord(word, "DOMAIN_MIN");
        if (!readNumbers(rest, isMin ? header.domainMin : header.domainMax))
            return std::string(isMin ? "DOMAIN_MIN" : "DOMAIN_MAX") + " needs three numbers";
        header.domainPresent = true;
        return std::nullopt;
    }
    if (sameWord(word, "LUT_1D_INPUT_RANGE") || sameWord(word, "LUT_3D_INPUT_RANGE")) {
        const bool is1D = sameWord(word, "LUT_1D_INPUT_RANGE");
        std::array<double, 2> ends{};
        if (!readNumbers(rest, ends))
            return std::string(is1D ? "LUT_1D_INPUT_RANGE" : "LUT_3D_INPUT_RANGE") + " needs two numbers";
        (is1D ? header.range1 : header.range3) = Range{ends[0], ends[1]};
        return std::nullopt;
    }
    return std::nullopt;  // a title or any other keyword is ignored with its line
}

// A line that starts with a word no keyword is, but a value that is not a finite number ("nan 0 0"), a NaN
// with its payload ("NaN(123)") included.
bool isNonFiniteWord(std::string_view line) {
    // Without this test such a line would pass for an unknown keyword and be ignored, leaving the
    // table a row short. The whole word must match, so "INFO" still counts as a keyword.
    size_t wordEnd = 0;
    while (wordEnd < line.size() && !isBlank(line[wordEnd]) && line[wordEnd] != '(') ++wordEnd;
    const std::string_view word = line.substr(0, wordEnd);
    return sameWord(word, "NAN") || sameWord(word, "INF") || sameWord(word, "INFINITY");
}

// Why a table line does not read: a value that is no finite number, one beyond a float, or not three numbers.
std::string whyTableLine(std::string_view rest) {
    // Runs only after readTableLine has refused the line. It uses scanLutNumber, which lets
    // overflow through as infinity, so "1e999" is reported as beyond a float and not as
    // unreadable. If three numbers read well, the fault is what follows them.
    for (int i = 0; i < 3; ++i) {
        const std::string_view before = trimBlanks(rest);
        const auto value = scanLutNumber(rest);
        if (!value) {
            std::string_view word = before.substr(0, std::min(before.find_first_of(" \t"), before.size()));
            // The sign is dropped so that "-inf" is recognised too.
            if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
            return isNonFiniteWord(word) ? "a table value is not a finite number" : "a table line holds three numbers";
        }
        if (!(std::fabs(*value) <= std::numeric_limits<float>::max()))
            return "a table value is beyond the range of a float";
    }
    return "a table line holds three numbers";
}

// Sets a table's lo and k per channel from its own range, else the domain, else 0 .. 1.
bool placeTable(const CubeHeader& header, const std::optional<Range>& ownRange, int32_t n,
                std::array<float, 3>& lo, std::array<float, 3>& k) {
    // A table's own range serves all three channels alike, while the domain can differ per
    // channel. The checks also run for a table that is absent (n is 0), so a bad range is refused
    // even when nothing would use it.
    for (int channel = 0; channel < 3; ++channel) {
        Range range{0.0, 1.0};
        if (ownRange)
            range = *ownRange;
        else if (header.domainPresent)
            range = {header.domainMin[channel], header.domainMax[channel]};
        const auto [low, high] = range;
        // Refuses reversed ends and equal ones, which would divide by zero below.
        if (!(low < high)) return false;
        lo[channel] = static_cast<float>(low);
        // k is table steps per unit of input: 33 entries over 0 to 1 give 32, over 0 to 2 give 16.
        // A very narrow range, such as 0 to 1e-40, makes it too large for a float and is refused
        // below.
        k[channel] = n == 0 ? 0.0f : static_cast<float>((n - 1) / (high - low));
        // A huge range end would round to an infinite float start; such a table has no usable position.
        if (!std::isfinite(lo[channel]) || !std::isfinite(k[channel])) return false;
    }
    return true;
}

// Three numbers within a float's range, or nothing.
std::optional<std::array<float, 3>> readTableLine(std::string_view line) {
    std::array<double, 3> rgb{};
    if (!readNumbers(line, rgb)) return std::nullopt;
    std::array<float, 3> values{};
    for (int i = 0; i < 3; ++i) {
        // Tested before the cast, because converting a double outside a float's range is undefined
        // in C++.
        if (std::fabs(rgb[i]) > std::numeric_limits<float>::max()) return std::nullopt;
        values[i] = static_cast<float>(rgb[i]);
    }
    return values;
}

CubeReading refused(std::string why) { return {nullptr, std::move(why)}; }

CubeReading readCubeText(std::string_view text) {
    CubeHeader header;
    Lut lut;
    bool sawData = false;
    size_t expected = 0;
    size_t rows = 0;

    // The next line feed and carriage return, each found once (a file may use either alone).
    size_t nextFeed = text.find('\n');
    size_t nextReturn = text.find('\r');
    size_t lineStart = 0;
    int number = 0;
    for (;;) {
        // Each position is searched again only once the walk has passed it. A character that does
        // not occur stays at npos, which is never below lineStart, so the text is not rescanned
        // for it on every line.
        if (nextFeed < lineStart) nextFeed = text.find('\n', lineStart);
        if (nextReturn < lineStart) nextReturn = text.find('\r', lineStart);
        const size_t lineEnd = std::min({nextFeed, nextReturn, text.size()});
        // The line feed of a CR LF pair ends no line of its own.
        const bool pairedFeed = lineEnd == lineStart && lineStart > 0 && lineEnd < text.size() &&
                                text[lineEnd] == '\n' && text[lineStart - 1] == '\r';
        if (!pairedFeed) ++number;
        const auto at = [number](const std::string& why) { return refused("line " + std::to_string(number) + ": " + why); };
        std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // Comments are cut before blanks are trimmed, so one may follow values on the same line.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trimBlanks(line);

        if (line.empty()) {
            // nothing to do
        } else if ((isLetter(line[0]) || line[0] == '_') && !isNonFiniteWord(line)) {
            // The expected count was fixed at the first table line, so a later size could no
            // longer take effect. Titles and unknown words are refused here as well.
            if (sawData) {
                std::string word(line.substr(0, std::min(line.find_first_of(" \t"), line.size())));
                for (char& c : word) c = upper(c);
                return at(word + " after the table's values");
            }
            if (auto why = readKeyword(line, header)) return at(*why);
        } else {
            if (!sawData) {
                if (header.n1 == 0 && header.n3 == 0) return at("table values before LUT_1D_SIZE or LUT_3D_SIZE");
                const size_t n3 = static_cast<size_t>(header.n3);
                // Both tables may share one file: sizes 1024 and 33 give 3 * (1024 + 35937) =
                // 110883 floats. The size limits bound this product, and so the memory reserved
                // from a few header bytes.
                expected = 3 * (static_cast<size_t>(header.n1) + n3 * n3 * n3);
                lut.data.reserve(expected);
                sawData = true;
            }
            const auto values = readTableLine(line);
            if (!values) return at(whyTableLine(line));
            ++rows;
            // Checked before the values are added, so the data never outgrows what was reserved.
            if (lut.data.size() + 3 > expected)
                return at("more table lines than its sizes ask for (" + std::to_string(expected / 3) + ")");
            lut.data.insert(lut.data.end(), values->begin(), values->end());
        }

        // The break comes after the line is handled, so a last line without a line ending still
        // counts.
        if (lineEnd == text.size()) break;
        lineStart = lineEnd + 1;
    }

    if (header.n1 == 0 && header.n3 == 0) return refused("no LUT_1D_SIZE or LUT_3D_SIZE");
    // With sizes but no table lines, both counts are 0 and equal; only sawData catches that.
    // `expected` is then still 0, so the message works the row count out afresh.
    if (lut.data.size() != expected || !sawData) {
        const size_t n3 = static_cast<size_t>(header.n3);
        return refused("the table holds " + std::to_string(rows) + " lines where its sizes ask for " +
                       std::to_string(static_cast<size_t>(header.n1) + n3 * n3 * n3));
    }
    constexpr std::string_view kBadRange = " is empty or beyond a float's range";
    if (!placeTable(header, header.range1, header.n1, lut.lo1, lut.k1))
        return refused((header.range1 ? "LUT_1D_INPUT_RANGE" : "the domain") + std::string(kBadRange));
    if (!placeTable(header, header.range3, header.n3, lut.lo3, lut.k3))
        return refused((header.range3 ? "LUT_3D_INPUT_RANGE" : "the domain") + std::string(kBadRange));
    lut.n1 = header.n1;
    lut.n3 = header.n3;
    // Reached only after all checks, so a refused file draws no serial.
    lut.serial = nextLutSerial();
    return {std::make_shared<const Lut>(std::move(lut)), {}};
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

std::optional<double> parseLutNumber(std::string_view& rest) {
    // Works on a copy because scanLutNumber also moves past a number that overflowed; here that is
    // a failure and must leave `rest` as it was.
    std::string_view scanned = rest;
    const auto value = scanLutNumber(scanned);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    rest = scanned;
    return value;
}

CubeReading readCube(std::string_view bytes) noexcept {
    try {
        // Tested before the search for NUL bytes, so that this format gets the more precise
        // reason.
        if (bytes.substr(0, 4) == "ITX3") return refused("it is a binary LUT, not a Cube text file");
        if (bytes.find('\0') != std::string_view::npos) return refused("it holds binary data, not text");
        // A UTF-8 byte order mark is no letter, so if left in place it would turn a first keyword
        // line into a bad table line.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        return readCubeText(bytes);
    } catch (const std::exception&) {  // an allocation failure: no table
        // The empty reason tells this case from a refusal, which carries one.
        return {nullptr, {}};
    }
}

std::shared_ptr<const Lut> parseCube(std::string_view bytes) noexcept { return readCube(bytes).lut; }

std::shared_ptr<const Lut> readCubeFile(const std::string& path, int64_t examinedSize) noexcept {
    // The upper limit also keeps the buffer size below from growing without bound.
    if (examinedSize < 1 || examinedSize > kMaxCubeFileBytes) return nullptr;
    try {
        const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
        if (!file) return nullptr;
        // One byte more than expected tells a file that grew since it was examined.
        std::string buffer(static_cast<size_t>(examinedSize) + 1, '\0');
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
        // With 100 bytes examined, 101 are asked for, and getting all 101 means the file grew. A
        // file that shrank is parsed as it now stands, and the row count decides whether it is
        // complete.
        if (got == 0 || got > static_cast<size_t>(examinedSize)) return nullptr;
        return parseCube(std::string_view(buffer.data(), got));
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace tolvar
