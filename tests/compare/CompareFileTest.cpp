/*
 * Tests the comparison feature from its text forms up to the picture shown. The first two tests
 * feed tables of good and broken input to the parsers; the last two drive a Comparison over files
 * in a temporary home, changing them between calls to see what is cached and what is read again.
 * The layout mode is shared by the whole process and outlives a Comparison, so the test that
 * changes it also puts it back.
 */
#include "compare/CompareFile.h"
#include "compare/CompareLayout.h"
#include "compare/RefPic.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tolvar;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<const RefPic> ppm(const std::string& text) {
    return parsePpm(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Writes beside the target and renames over it, so the path gets a new file in one step and is
// never seen half written.
void replaceFile(const fs::path& path, const std::string& text) {
    const fs::path next = path.string() + ".next";
    testsupport::writeText(next, text);
    fs::rename(next, path);
}

// Six bytes, three for each of two pixels. None is zero, which would cut the string short when it
// is built from a literal.
const std::string kPixels2x1 = "\x01\x02\x03\x04\x05\x06";

}  // namespace

TEST(CompareFile, ReadsBothFormsAndDropsKeysOfZero) {
    // Modes other than 1 and 2 become 0, a reference must be above zero, and keys of zero are left
    // out. The large numbers are chosen for what wrapping would make of them: 4294967297 is 2^32 +
    // 1 and would become mode 1, and 18446744073709551623 is 2^64 + 7 and would become reference
    // 7.
    const struct {
        const char* text;
        bool valid;
        int mode;
        int64_t reference;
        std::vector<double> keys;
    } cases[] = {
        {"TC2 1 42 7\n", true, 1, 7, {42}},
        {"TC2 2 42 7", true, 2, 7, {42}},
        {"TC2 5 42 7\n", true, 0, 7, {42}},
        {"TC2 -1 42 7\n", true, 0, 7, {42}},
        {"TC1 42 7\n43\n0\n44\n", true, 0, 7, {42, 43, 44}},
        {"TC1 42 7 43 x 44", true, 0, 7, {42, 43}},  // further keys stop at the first that is not a number
        {"TC1 0 7 0.5", true, 0, 7, {0.5}},
        {"TC2 1 42 0\n", false, 0, 0, {}},
        {"TC1 42 -3\n", false, 0, 0, {}},
        {"TC3 1 42 7\n", false, 0, 0, {}},
        {"TC2 1 42\n", false, 0, 0, {}},
        // numbers outside their type are malformed or out of range, never wrapped into valid ones
        {"TC2 4294967297 42 7\n", true, 0, 7, {42}},
        {"TC2 99999999999999999999 42 7\n", false, 0, 0, {}},
        {"TC1 42 99999999999999999999\n", false, 0, 0, {}},
        {"TC1 42 18446744073709551623\n", false, 0, 0, {}},
        {"TC2 1.5 42 7\n", false, 0, 0, {}},
        {"TC1 nan 7\n", false, 0, 0, {}},
        {"", false, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const auto parsed = parseCompareText(c.text);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
        // Validity has been checked by now; a refused text has no fields to compare.
        if (!parsed) continue;
        EXPECT_EQ(parsed->mode, c.mode) << c.text;
        EXPECT_EQ(parsed->reference, c.reference) << c.text;
        EXPECT_EQ(parsed->keys, c.keys) << c.text;
    }
}

TEST(CompareFile, PpmReaderFollowsTheFormatStrictly) {
    // Comments may stand between the header fields, even directly after a number and a space, and
    // bytes after the last pixel are ignored.
    const auto picture = ppm("P6\n# made by the companion\n2 # width\n  1\n#\n255\n" + kPixels2x1 + "extra");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 2);
    EXPECT_EQ(picture->height, 1);
    EXPECT_EQ(picture->pixels, std::vector<uint8_t>(kPixels2x1.begin(), kPixels2x1.end()));

    // After "255" exactly one white-space byte: of a CR LF, the LF is the first pixel byte.
    const auto crlf = ppm("P6 1 1 255\r\n\x07\x08");
    ASSERT_TRUE(crlf);
    EXPECT_EQ(crlf->pixels, (std::vector<uint8_t>{'\n', 7, 8}));

    // Each entry breaks one rule. The one that is too wide carries all of its 16385 * 3 pixel
    // bytes, so that it can be refused only for its width and not as truncated.
    const std::pair<const char*, std::string> refused[] = {
        {"P3 magic", "P3\n2 1\n255\n" + kPixels2x1},
        {"maximum 65535", "P6\n2 1\n65535\n" + kPixels2x1},
        {"maximum 254", "P6\n2 1\n254\n" + kPixels2x1},
        {"truncated pixels", "P6\n2 1\n255\n" + kPixels2x1.substr(0, 5)},
        {"nothing after the maximum", "P6\n2 1\n255"},
        {"comment straight after the maximum", "P6\n2 1\n255#c\n" + kPixels2x1},
        {"zero width", "P6\n0 1\n255\n"},
        {"too wide", "P6\n16385 1\n255\n" + std::string(16385 * 3, 'x')},
        {"huge height", "P6\n1 99999999999999999999\n255\n"},
        {"negative width", "P6\n-2 1\n255\n" + kPixels2x1},
        {"empty", ""},
    };
    for (const auto& [why, text] : refused) EXPECT_FALSE(ppm(text)) << why;
    // The largest width allowed, one less than the refused 16385.
    EXPECT_TRUE(ppm("P6\n16384 1\n255\n" + std::string(16384 * 3, 'x')));
    // Kept in a variable so that this reading surely comes before the one it is compared with.
    const auto earlier = ppm("P6 1 1 255 abc");
    EXPECT_GT(ppm("P6 1 1 255 abc")->serial, earlier->serial);  // every reading is a new picture
}

TEST(CompareFile, ShowsTheReferenceOnListedInstancesAndCachesIt) {
    // Declared before the Comparison, so the folder is there for as long as the object is used.
    testsupport::TempHome home;
    const fs::path comparePath = home.cache() / "compare.txt";
    Comparison comparison(comparePath.string());
    EXPECT_FALSE(comparison.referenceFor(42));  // no file

    // The picture is put in place before the text that names it.
    replaceFile(home.cache() / "reference-7.ppm", "P6\n2 1\n255\n" + kPixels2x1);
    replaceFile(comparePath, "TC2 1 42 7\n");
    const auto first = comparison.referenceFor(42);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->width, 2);
    EXPECT_EQ(compareLayoutMode(), 1);
    // Compares the pointers, not the pixels, so a second reading of the same file would fail here.
    EXPECT_EQ(comparison.referenceFor(42), first);  // unchanged on disk: the same picture
    EXPECT_FALSE(comparison.referenceFor(43));
    EXPECT_FALSE(comparison.referenceFor(0));

    // A changed picture under the same number is read again with a new serial.
    replaceFile(home.cache() / "reference-7.ppm", "P6\n1 1\n255\nabc");
    // The first picture is still held by its own pointer, so its serial can be compared after its
    // file has been replaced.
    const auto second = comparison.referenceFor(42);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->width, 1);
    EXPECT_GT(second->serial, first->serial);

    replaceFile(comparePath, "TC2 5 42 8\n");
    EXPECT_FALSE(comparison.referenceFor(42));  // no picture 8 yet
    // The mode follows the text even though its picture is missing: 5 is read as 0, replacing the
    // 1 set earlier.
    EXPECT_EQ(compareLayoutMode(), 0);
    replaceFile(home.cache() / "reference-8.ppm", "P6\n1 1\n255\nxyz");
    // The text has not changed since the failed lookup, so a missing picture must be looked for
    // again on a later call.
    EXPECT_TRUE(comparison.referenceFor(42));

    replaceFile(comparePath, "TC2 1 42 0\n");  // reference 0 shows nothing
    EXPECT_FALSE(comparison.referenceFor(42));
    // Dropping the zero leaves an empty key list, so asking for instance 0 finds no match.
    replaceFile(comparePath, "TC1 0 7\n");  // key 0 names no instance
    EXPECT_FALSE(comparison.referenceFor(0));
    // With the text gone the reference disappears too, although its picture is still on disk and
    // was shown before.
    fs::remove(comparePath);
    EXPECT_FALSE(comparison.referenceFor(42));
    setCompareLayoutMode(0);
}

TEST(CompareFile, AMalformedReferenceShowsNothing) {
    testsupport::TempHome home;
    const fs::path comparePath = home.cache() / "compare.txt";
    Comparison comparison(comparePath.string());
    replaceFile(comparePath, "TC1 42 9\n");
    // A picture of 2 by 2 needs 12 pixel bytes and gets 5.
    replaceFile(home.cache() / "reference-9.ppm", "P6\n2 2\n255\nshort");
    EXPECT_FALSE(comparison.referenceFor(42));
    // The text stays as it was, so only the replaced picture can bring the reference back; an
    // earlier failure must not be remembered for good.
    replaceFile(home.cache() / "reference-9.ppm", "P6\n1 1\n255\nabc");
    EXPECT_TRUE(comparison.referenceFor(42));
}
