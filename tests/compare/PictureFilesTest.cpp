/*
 * Tests how pictures become files: checksums, PNG encoding, atomic writing and the step from video
 * values to bytes. Generated pixels go through writePictureFiles and are read back by libpng and a
 * PPM reader, while storedBlocks walks the encoded PNG to see how its data was cut. Each test that
 * writes files works in its own temporary home.
 */
#include "compare/FrameView.h"
#include "compare/PictureFiles.h"
#include "tests/compare/PngDecoder.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

using namespace tolvar;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> patternPicture(int width, int height) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    // The value wraps at 256, and i / 255 shifts the pattern slowly, so it does not simply repeat
    // every 256 bytes and misplaced data shows.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 + i / 255);
    return rgb;
}

// The stored deflate blocks of a PNG's only IDAT chunk: each block's length and final flag.
std::vector<std::pair<size_t, int>> storedBlocks(const std::vector<uint8_t>& png) {
    const auto be32 = [&](size_t at) {
        return (uint32_t{png[at]} << 24) | (uint32_t{png[at + 1]} << 16) | (uint32_t{png[at + 2]} << 8) | png[at + 3];
    };
    // Starts after the 8-byte PNG signature. A chunk takes 12 bytes besides its data: length, type
    // and CRC, 4 each.
    size_t at = 8;
    while (std::string(png.begin() + at + 4, png.begin() + at + 8) != "IDAT") at += 12 + be32(at);
    size_t z = at + 8 + 2;  // past the chunk header and the zlib header
    std::vector<std::pair<size_t, int>> blocks;
    for (;;) {
        // The whole byte can serve as the final flag, because a stored block has zero type bits
        // and these blocks start on byte boundaries.
        const int final = png[z];
        const size_t len = png[z + 1] | (size_t{png[z + 2]} << 8);
        const size_t nlen = png[z + 3] | (size_t{png[z + 4]} << 8);
        EXPECT_EQ(len ^ 0xFFFF, nlen);
        blocks.push_back({len, final});
        // Five bytes precede the data: one flag byte, then the length and its complement, two
        // bytes each with the low byte first.
        z += 5 + len;
        if (final) break;
    }
    return blocks;
}

}  // namespace

TEST(PictureFiles, ChecksumsMatchTheirStandards) {
    const std::string iend = "IEND", wiki = "Wikipedia";
    EXPECT_EQ(crc32(reinterpret_cast<const uint8_t*>(iend.data()), iend.size()), 0xAE426082u);
    EXPECT_EQ(adler32(reinterpret_cast<const uint8_t*>(wiki.data()), wiki.size()), 0x11E60398u);
    // Long runs of 255 reach the point where the sums must be reduced before they overflow.
    const std::vector<uint8_t> ones(1 << 20, 255);
    uint32_t a = 1, b = 0;
    // Reducing after each byte keeps both sums far below the 32-bit limit, so this slow version is
    // a sound reference for adler32.
    for (uint8_t byte : ones) a = (a + byte) % 65521, b = (b + a) % 65521;
    EXPECT_EQ(adler32(ones.data(), ones.size()), (b << 16) | a);
}

TEST(PictureFiles, PngDecodesToThePpmPixelsAcrossStoredBlockSizes) {
    testsupport::TempHome home;
    // Raw data is (3 w + 1) h bytes: 65535 fills one block exactly, 65536 spills one byte into a second.
    struct Case {
        int width, height;
        std::vector<std::pair<size_t, int>> blocks;
    };
    // For 1365 x 16 the raw size is 4096 * 16 = 65536, hence blocks of 65535 and 1. For 320 x 180
    // it is 961 * 180 = 172980, two full blocks and 41910.
    const Case cases[] = {
        {1, 1, {{4, 1}}},
        {1456, 15, {{65535, 1}}},
        {1365, 16, {{65535, 0}, {1, 1}}},
        {320, 180, {{65535, 0}, {65535, 0}, {41910, 1}}},
    };
    for (const Case& c : cases) {
        const std::string base = (home.cache() / ("p" + std::to_string(c.width))).string();
        const std::vector<uint8_t> rgb = patternPicture(c.width, c.height);
        ASSERT_TRUE(writePictureFiles(base, rgb, c.width, c.height));
        EXPECT_TRUE(testpng::pictureFilesAgree(base, c.width, c.height));
        EXPECT_EQ(testpng::decodePng(base + ".png").rgb, rgb);
        EXPECT_EQ(storedBlocks(pngBytes(rgb, c.width, c.height)), c.blocks) << c.width << "x" << c.height;
    }
}

TEST(PictureFiles, AFailedWriteLeavesNothingBehind) {
    testsupport::TempHome home;
    const std::vector<uint8_t> bytes = {1, 2, 3};
    EXPECT_FALSE(writeFileAtomically((home.cache() / "missing-folder/file").string(), bytes));

    // A PNG that cannot be moved into place: the PPM is not written and no temporary file stays.
    fs::create_directory(home.cache() / "blocked.png");
    // A folder with something in it can be neither replaced by a rename nor removed as if it were
    // empty.
    fs::create_directory(home.cache() / "blocked.png" / "inside");
    EXPECT_FALSE(writePictureFiles((home.cache() / "blocked").string(), patternPicture(2, 2), 2, 2));
    EXPECT_FALSE(fs::exists(home.cache() / "blocked.ppm"));
    for (const auto& entry : fs::directory_iterator(home.cache()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();

    // A rewrite replaces the whole file.
    const fs::path path = home.cache() / "answer.txt";
    ASSERT_TRUE(writeFileAtomically(path.string(), {'l', 'o', 'n', 'g', 'e', 'r'}));
    // The second text is shorter on purpose: writing over the old bytes in place would leave
    // "abnger".
    ASSERT_TRUE(writeFileAtomically(path.string(), {'a', 'b'}));
    EXPECT_EQ(testsupport::readText(path), "ab");
}

TEST(PictureFiles, VideoValuesBecomeBytesByRoundingAndClamping) {
    // 0.998 * 255 is 254.49 and gives 254, while 0.999 * 255 is 254.745 and gives 255. NaN needs
    // its own rule, as it fails ordinary clamping comparisons; here it becomes 0.
    const std::pair<float, int> cases[] = {{0.0f, 0},   {1.0f, 255},   {0.998f, 254}, {0.999f, 255}, {-0.5f, 0},
                                           {1.7f, 255}, {0.5f, 128},   {1.0f / 255, 1}, {NAN, 0},     {INFINITY, 255}};
    for (const auto& [v, byte] : cases) EXPECT_EQ(videoByte(v), byte) << v;
    for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(videoByte(static_cast<float>(byte) / 255.0f), byte);
}
