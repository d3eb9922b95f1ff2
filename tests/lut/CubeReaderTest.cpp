/*
 * Pins down the Cube reader from single numbers up to whole files. parseLutNumber takes one number
 * off the front of a text, parseCube turns a text into a table or a null pointer, readCube adds
 * the reason for a refusal, and readCubeFile applies the size limit before a file becomes a table.
 * The table tests rely on one layout, with the 1D rows first and then the 3D points, three floats
 * to each. Most texts here are built around a small valid table, so that a single change decides
 * the answer.
 */
#include "lut/CubeReader.h"

#include "tests/lut/LutFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace tolvar;
using lutfiles::kCube2;
using lutfiles::kShaperAndCube2;

namespace {

// Binary mode hands the line ends to the parser as they are stored. A fixture that cannot be
// opened gives an empty text, which parseCube refuses, so the caller's null check reports it.
std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(TOLVAR_TEST_DATA) + "/lut/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// parseLutNumber moves the view it is given past the number. Here it moves this function's own
// copy, and the caller's text stays whole.
std::optional<double> number(std::string_view text) { return parseLutNumber(text); }

// A size-n 1D table (identity ramp) behind the given header lines.
std::string ramp1D(const std::string& header, int rows) {
    // The header must end its own last line. At least two rows are needed, as one row would divide
    // 0 by 0; three rows give 0, 0.5 and 1.
    std::string text = header;
    for (int i = 0; i < rows; ++i) {
        const std::string v = std::to_string(static_cast<double>(i) / (rows - 1));
        text += v + " " + v + " " + v + "\n";
    }
    return text;
}

// The serial is left out because it differs between two reads even of the same text. The floats
// are compared exactly.
void expectSameTable(const Lut& a, const Lut& b) {
    EXPECT_EQ(a.n1, b.n1);
    EXPECT_EQ(a.n3, b.n3);
    EXPECT_EQ(a.lo1, b.lo1);
    EXPECT_EQ(a.k1, b.k1);
    EXPECT_EQ(a.lo3, b.lo3);
    EXPECT_EQ(a.k3, b.k3);
    EXPECT_EQ(a.data, b.data);
}

}  // namespace

TEST(LutNumber, ReadsDecimalForms) {
    // Worked through for the 30-digit case: the first 19 digits are kept as 1234567890123456789,
    // and the 11 dropped ones raise the exponent by 11, which gives 1.234567890123456789e29.
    const std::pair<const char*, double> cases[] = {
        {"0", 0.0},
        {" \t-1.5", -1.5},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"0.1", 0.1},
        {"3.3e1", 33.0},
        {"1E+2", 100.0},
        {"-2.5e-3", -0.0025},
        {"0.000000000000000000000012345", 1.2345e-23},
        {"1e308", 1e308},
        {"1e-500", 0.0},                      // below the exponent range: zero
        {"0e400", 0.0},                       // a zero mantissa is zero at any exponent
        {"0e99999999999999999999", 0.0},      // the written exponent stops growing, no overflow
        {"1e-99999999999999999999", 0.0},
        // Digits beyond the 19th raise the exponent before the point and are dropped after it.
        {"123456789012345678901234567890", 1.234567890123456789e29},
        {"1.00000000000000000009", 1.0},
        {"0000000000000000000000000.5", 0.5},  // leading zeros are not significant
    };
    for (const auto& [text, expected] : cases) {
        const auto value = number(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_DOUBLE_EQ(*value, expected) << text;
    }
    // -0 compares equal to 0, so only the sign bit can show that the minus was kept.
    EXPECT_TRUE(std::signbit(*number("-0")));
}

// A number must end at whitespace or at the end of the text, which rules out 12abc and 1.5. with
// its second point. Too large is refused, whereas too small, as 1e-500 above, becomes zero.
TEST(LutNumber, RefusesWhatIsNotAPlainFiniteNumber) {
    for (const char* text : {"", " ", "-", ".", "+.", "e5", "1e", "1e+", "1,5", "0x1F", "nan", "inf", "-inf",
                             "12abc", "1e500", "1..2", "--1", "1.5.", "1e5.0", "1e400"})
        EXPECT_FALSE(number(text).has_value()) << '"' << text << '"';
}

TEST(LutNumber, ConsumesOneNumberAndStopsAtWhitespace) {
    // Whitespace before a number is consumed and whitespace after it is left for the next call. A
    // failed call also gives back the space it had to pass to reach the x.
    std::string_view rest = "  1.5\t2 x";
    EXPECT_EQ(parseLutNumber(rest), 1.5);
    EXPECT_EQ(rest, "\t2 x");
    EXPECT_EQ(parseLutNumber(rest), 2.0);
    EXPECT_EQ(rest, " x");
    EXPECT_FALSE(parseLutNumber(rest).has_value());
    EXPECT_EQ(rest, " x");  // untouched on failure
}

// The k fields are steps per unit of input, (size - 1) / (high - low), here (2 - 1) / (1 - 0) = 1.
// With no 1D table, n1 and k1 are both zero. Eight points of three floats make the 24 values.
TEST(CubeReader, ReadsA3DTable) {
    const auto lut = parseCube(kCube2);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->n1, 0);
    EXPECT_EQ(lut->n3, 2);
    EXPECT_EQ(lut->lo3, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(lut->k3, (std::array<float, 3>{1, 1, 1}));
    EXPECT_EQ(lut->k1, (std::array<float, 3>{0, 0, 0}));
    ASSERT_EQ(lut->data.size(), 24u);
    EXPECT_EQ(lut->data[3], 1.0f);  // second point: red index runs fastest
    EXPECT_EQ(lut->data[4], 0.0f);
    EXPECT_GT(lut->serial, 0);
}

// Point p of the cube starts at 3 * (n1 + p), so with four 1D rows the first point is at 12 and
// the second at 15. The 1D scale is (4 - 1) / (1 - 0) = 3.
TEST(CubeReader, PutsTheShaperRowsBeforeTheCube) {
    const auto lut = parseCube(kShaperAndCube2);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->n1, 4);
    EXPECT_EQ(lut->n3, 2);
    ASSERT_EQ(lut->data.size(), 3u * (4 + 8));
    EXPECT_EQ(lut->data[3], 0.25f);   // second 1D row
    EXPECT_EQ(lut->data[9], 1.0f);    // fourth 1D row
    EXPECT_EQ(lut->data[12], 0.0f);   // first 3D point
    EXPECT_EQ(lut->data[15], 1.0f);   // second 3D point, red
    EXPECT_EQ(lut->k1, (std::array<float, 3>{3, 3, 3}));
}

// The serial tells one reading from another, not one content from another: equal texts still get
// different serials.
TEST(CubeReader, EachReadTakesANewSerial) {
    const auto first = parseCube(kCube2);
    const auto second = parseCube(kCube2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_GT(second->serial, first->serial);
}

TEST(CubeReader, ReadsTheDressedFormLikeThePlainOne) {
    const auto plain = parseCube(readFixture("plain.cube"));
    const auto dressed = parseCube(readFixture("dressed.cube"));
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(dressed, nullptr);
    // Makes sure that the comparison below covers a 1D table as well.
    EXPECT_EQ(plain->n1, 3);
    expectSameTable(*plain, *dressed);
}

TEST(CubeReader, TakesEachTablesRangeFromItsOwnLineElseTheDomain) {
    // The order of the header lines does not matter: the 3D table keeps its own range although
    // DOMAIN_MAX comes later. The 1D table has no range line and takes the domain, with 0 as the
    // minimum that was not given.
    const auto lut = parseCube("LUT_3D_INPUT_RANGE -0.1 1.2\nDOMAIN_MAX 2 2 2\nLUT_1D_SIZE 3\nLUT_3D_SIZE 2\n"
                               "0 0 0\n1 1 1\n2 2 2\n" EIGHT_ROWS);
    ASSERT_NE(lut, nullptr);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(lut->lo3[c], -0.1f);
        // The quotient is formed in double and narrowed once. Working in float throughout could
        // differ in the last bit and fail this exact comparison.
        EXPECT_EQ(lut->k3[c], static_cast<float>(1.0 / (1.2 - -0.1)));
        EXPECT_EQ(lut->lo1[c], 0.0f);
        EXPECT_EQ(lut->k1[c], 1.0f);  // (3 - 1) / (2 - 0)
    }

    // With no DOMAIN_MAX the upper end stays 1 for each channel, so the widths are 2, 1 and 0.75
    // and the scales 0.5, 1 and 1 / 0.75.
    const auto perChannel = parseCube("DOMAIN_MIN -1 0 0.5\nDOMAIN_MIN -1 0 0.25\nLUT_3D_SIZE 2\n" EIGHT_ROWS);
    ASSERT_NE(perChannel, nullptr);  // a repeated domain line replaces the earlier one
    EXPECT_EQ(perChannel->lo3, (std::array<float, 3>{-1, 0, 0.25f}));
    EXPECT_EQ(perChannel->k3, (std::array<float, 3>{0.5f, 1, 1 / 0.75f}));
}

TEST(CubeReader, AcceptsTheBoundaryForms) {
    // The sizes 65536 and 129 are the largest accepted; the next test refuses 65537 and 130. A
    // size is judged by its value, so 33.0 and 3.3e1 both ask for 33 rows.
    const std::pair<const char*, std::string> cases[] = {
        {"1D size 65536", ramp1D("LUT_1D_SIZE 65536\n", 65536)},
        {"size written 33.0", ramp1D("LUT_1D_SIZE 33.0\n", 33)},
        {"size written 3.3e1", ramp1D("LUT_1D_SIZE 3.3e1\n", 33)},
        {"3D size 129", "LUT_3D_SIZE 129\n" + [] {
             std::string rows;
             // 129 cubed is 2146689 rows of 12 bytes, nearly 26 million bytes of text.
             for (int i = 0; i < 129 * 129 * 129; ++i) rows += "0.5 0.5 0.5\n";
             return rows;
         }()},
        {"unknown keyword with any text", "TITLE anything 1,5 0x1F\n_PRIVATE x\n" + kCube2},
        {"data value 1e-500", "LUT_3D_SIZE 2\n1e-500 0 0\n" SEVEN_ROWS},
        {"no line end at the end", "LUT_3D_SIZE 2\n" EIGHT_ROWS "\n\n# trailing comment"},
        {"whitespace around numbers", "  LUT_3D_SIZE \t 2  \n" EIGHT_ROWS},
    };
    for (const auto& [why, text] : cases) EXPECT_NE(parseCube(text), nullptr) << why;
}

TEST(CubeReader, RefusesWhatTheFormatForbids) {
    using namespace std::string_literals;
    // A bad row is usually joined to seven good ones, so that the count of eight is right and the
    // row itself must cause the refusal. Range lines are checked even for a table that is not
    // there. A range of 1e-300 fails because its scale, 1e300, does not fit a float. The zero-byte
    // case needs the s suffix to keep its \0.
    const std::pair<const char*, std::string> cases[] = {
        {"empty text", ""},
        {"no data", "LUT_3D_SIZE 2\n"},
        {"data before any size", EIGHT_ROWS},
        {"keyword after data", "LUT_3D_SIZE 2\n" EIGHT_ROWS "TITLE late\n"},
        {"size after data", "LUT_1D_SIZE 2\n0 0 0\nLUT_3D_SIZE 2\n1 1 1\n" EIGHT_ROWS},
        {"two numbers on a row", "LUT_3D_SIZE 2\n0 0\n" SEVEN_ROWS},
        {"four numbers on a row", "LUT_3D_SIZE 2\n0 0 0 0\n" SEVEN_ROWS},
        {"a ninth point", "LUT_3D_SIZE 2\n" EIGHT_ROWS "1 1 1\n"},
        {"only seven points", "LUT_3D_SIZE 2\n" SEVEN_ROWS},
        {"3D size 1", "LUT_3D_SIZE 1\n0 0 0\n"},
        {"3D size 130", "LUT_3D_SIZE 130\n" EIGHT_ROWS},
        {"1D size 65537", "LUT_1D_SIZE 65537\n0 0 0\n"},
        {"size 33.5", "LUT_1D_SIZE 33.5\n0 0 0\n"},
        {"size without a number", "LUT_3D_SIZE\n" EIGHT_ROWS},
        {"size with a second operand", "LUT_3D_SIZE 2 2\n" EIGHT_ROWS},
        {"second 3D size", "LUT_3D_SIZE 2\nLUT_3D_SIZE 2\n" EIGHT_ROWS},
        {"second 1D size", "LUT_1D_SIZE 2\nLUT_1D_SIZE 2\n0 0 0\n1 1 1\n"},
        {"domain with two numbers", "DOMAIN_MIN 0 0\n" + kCube2},
        {"blue's domain empty", "DOMAIN_MAX 1 1 0\n" + kCube2},
        {"input range reversed", "LUT_3D_INPUT_RANGE 1 0\n" + kCube2},
        {"input range with three numbers", "LUT_3D_INPUT_RANGE 0 1 2\n" + kCube2},
        {"unused table's range empty", "LUT_1D_INPUT_RANGE 1 1\n" + kCube2},
        {"range too narrow for a float k", "LUT_3D_INPUT_RANGE 0 1e-300\n" + kCube2},
        {"range start beyond float", "LUT_3D_INPUT_RANGE -1e300 1\n" + kCube2},
        {"hexadecimal", "LUT_3D_SIZE 2\n0x1F 0 0\n" SEVEN_ROWS},
        {"decimal comma", "LUT_3D_SIZE 2\n1,5 0 0\n" SEVEN_ROWS},
        {"nan", "LUT_3D_SIZE 2\nnan 0 0\n" SEVEN_ROWS},
        {"inf in the middle", "LUT_3D_SIZE 2\n0 inf 0\n" SEVEN_ROWS},
        {"letters after digits", "LUT_3D_SIZE 2\n12abc 0 0\n" SEVEN_ROWS},
        {"value 1e500", "LUT_3D_SIZE 2\n1e500 0 0\n" SEVEN_ROWS},
        {"value beyond a float", "LUT_3D_SIZE 2\n1e300 0 0\n" SEVEN_ROWS},
        {"value just beyond a float", "LUT_3D_SIZE 2\n" SEVEN_ROWS "0 0 -3.5e38\n"},
        {"nan nan nan as the first line", "LUT_3D_SIZE 2\nnan nan nan\n" SEVEN_ROWS},
        {"data line of punctuation", "LUT_3D_SIZE 2\n! 0 0\n" SEVEN_ROWS},
        {"binary ITX3 signature", "ITX3" + kCube2},
        {"zero byte", "LUT_3D_SIZE 2\n"s + EIGHT_ROWS + "\0\n"s},
        {"byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + kCube2},
    };
    for (const auto& [why, text] : cases) EXPECT_EQ(parseCube(text), nullptr) << why;
}

TEST(CubeReader, NamesTheLineAndTheRuleOfARefusal) {
    const std::pair<std::string, std::string> cases[] = {
        {"LUT_3D_SIZE 2\n1e300 0 0\n" SEVEN_ROWS, "line 2: a table value is beyond the range of a float"},
        {"LUT_3D_SIZE 2\r\n0 0 0\r\n0 3.5e38 0\r\n", "line 3: a table value is beyond the range of a float"},
        {"LUT_3D_SIZE 2\nnan nan nan\n" SEVEN_ROWS, "line 2: a table value is not a finite number"},
        {"LUT_3D_SIZE 2\n0 0 0\n0 -INF 0\n", "line 3: a table value is not a finite number"},
        {"LUT_3D_SIZE 2\n0 0 0\nNaN(123) 0 0\n", "line 3: a table value is not a finite number"},
        {"LUT_3D_SIZE 2\nnan(1) 0 0\n" SEVEN_ROWS, "line 2: a table value is not a finite number"},
        {"LUT_3D_SIZE 2\n0 0 0\n0 NaN(123) 0\n", "line 3: a table value is not a finite number"},
        {"LUT_3D_SIZE 2\n1e500 0 0\n", "line 2: a table value is beyond the range of a float"},
        {"LUT_3D_SIZE 2\n0 0\n", "line 2: a table line holds three numbers"},
        {"LUT_3D_SIZE 2\n" EIGHT_ROWS "1 1 1\n", "line 10: more table lines than its sizes ask for (8)"},
        {"LUT_3D_SIZE 2\n" EIGHT_ROWS "title x\n", "line 10: TITLE after the table's values"},
        {"LUT_3D_SIZE 1.5\n", "line 1: LUT_3D_SIZE is not a whole table size the effect reads (2 to 129)"},
        {"LUT_3D_SIZE 2\n0 0 0\n", "the table holds 1 lines where its sizes ask for 8"},
        {"DOMAIN_MAX 1 1 0\n" + kCube2, "the domain is empty or beyond a float's range"},
        {"LUT_3D_INPUT_RANGE 1 0\n" + kCube2, "LUT_3D_INPUT_RANGE is empty or beyond a float's range"},
        {"0 0 0\n", "line 1: table values before LUT_1D_SIZE or LUT_3D_SIZE"},
        {"ITX3", "it is a binary LUT, not a Cube text file"},
    };
    for (const auto& [text, why] : cases) {
        const CubeReading reading = readCube(text);
        EXPECT_EQ(reading.lut, nullptr) << text;
        EXPECT_EQ(reading.refusal, why) << text;
    }
    // An accepted table leaves the reason empty.
    EXPECT_EQ(readCube(kCube2).refusal, "");
}

// The second argument is the size the caller found earlier, and it has to match what the file
// holds when it is read.
TEST(CubeReader, ReadsFilesWithinTheSizeLimitOnly) {
    lutfiles::LutFolder folder("reader-size");
    const auto path = folder.file(1);

    lutfiles::writeFile(path, "");
    // The size 0 is correct for this file, so it is refused for being empty and not for a
    // mismatch.
    EXPECT_EQ(readCubeFile(path.string(), 0), nullptr);
    EXPECT_EQ(readCubeFile((folder.path() / "missing.lut").string(), 10), nullptr);

    // A valid table padded with one long comment to exactly the largest size read.
    std::string text = kCube2 + "#";
    // resize fills the rest of the comment with x, which brings the file to the limit without
    // adding a table line.
    text.resize(static_cast<size_t>(kMaxCubeFileBytes), 'x');
    lutfiles::writeFile(path, text);
    EXPECT_NE(readCubeFile(path.string(), kMaxCubeFileBytes), nullptr);
    // A file that grew after it was examined is not read.
    EXPECT_EQ(readCubeFile(path.string(), kMaxCubeFileBytes - 1), nullptr);

    // One more byte puts the file over the limit. The size passed next is the true one, so the
    // limit alone must refuse it.
    std::ofstream(path, std::ios::binary | std::ios::app) << 'x';
    EXPECT_EQ(readCubeFile(path.string(), kMaxCubeFileBytes + 1), nullptr);
}
