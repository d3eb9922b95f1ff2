// tolvar render end to end: pictures on disk through the command, the module and back.
#include "tests/e2e/Cli.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Tests write small pictures into a folder of their own, run the render command on them, and judge
// it by exit status, printed summary and the bytes of the files it wrote. ppm and gradient make
// the inputs, fileText reads results whole, and the libpng and zlib helpers further down give a
// view of PNG files that does not go through the tool. SetUp empties the test's folder first, so
// files from an earlier run cannot count as output. HOME is shared by all tests here, so one that
// puts files there has to take them away again.
struct CliRender : ::testing::Test {
    // The folder is named after the running test, which keeps tests apart. The removal matters to
    // the error test, which counts the files in it.
    void SetUp() override {
        folder = e2e::testHome() / ("render-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // The path goes into a shell command without quotes, so names passed here have to be free of
    // spaces and characters the shell treats specially.
    std::string at(const std::string& name) const { return (folder / name).string(); }
    fs::path folder;
};

// A binary PPM of 8-bit (maxval 255) or 16-bit (maxval 65535) samples.
std::string ppm(int width, int height, int maxval, const std::vector<int>& samples) {
    std::ostringstream text;
    text << "P6\n" << width << " " << height << "\n" << maxval << "\n";
    // put writes raw bytes where << would write digits. A 16-bit sample goes out high byte first,
    // as PPM wants it: 300 becomes the bytes 1 and 44.
    for (int v : samples) {
        if (maxval > 255) text.put(static_cast<char>(v >> 8));
        text.put(static_cast<char>(v & 0xFF));
    }
    return text.str();
}

// Steps of 37 from pixel to pixel and 71 between channels, wrapped at maxval. With 255, pixel 7
// has red 7 * 37 = 259, which wraps to 3. With 65535 small pictures never wrap and stay dark: 37 x
// 19 pixels end at 702 * 37 + 142 = 26116.
std::vector<int> gradient(int width, int height, int maxval) {
    std::vector<int> samples;
    for (int i = 0; i < width * height; ++i)
        for (int c = 0; c < 3; ++c) samples.push_back((i * 37 + c * 71) % (maxval + 1));
    return samples;
}

// A file that cannot be opened gives an empty string, and two of those compare equal, so the
// callers look at the exit status before they compare texts.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Counts the entries directly in the folder, subfolders included, without going into them.
size_t filesIn(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

TEST_F(CliRender, ErrorsExitWith2AndWriteNothing) {
    e2e::writeFile(at("in.ppm"), ppm(4, 3, 255, gradient(4, 3, 255)));
    e2e::writeFile(at("junk.png"), "not a picture at all");
    const std::string in = at("in.ppm"), out = at("out.png");
    // Each row pairs a command line with a piece of the message it must give. The first expects
    // the misspelt Exposre to be answered with the proper name in quotes.
    const struct {
        std::string arguments, message;
    } cases[] = {
        {in + " " + out + " --set 'Exposre=1'", "\"Exposure\""},
        {in + " " + out + " --set 'Exposure=bright'", "not a number"},
        {in + " " + out + " --set 'Effect On=maybe'", "0, 1, on or off"},
        {in + " " + out + " --set Exposure", "NAME=VALUE"},
        {at("missing.ppm") + " " + out, "missing.ppm"},
        {at("junk.png") + " " + out, "junk.png"},
        {in + " " + at("no/such/folder/out.png"), "out.png"},
        {in + " " + out + " --look " + at("junk.png"), "junk.png"},
        {in + " " + out + " --frames 1-2", "--frames"},
        {in + " " + out + " --host resolve", "ae, premiere or card"},
        {in + " " + out + " --host card --gpu", "--host card already renders on the card"},
        {in, "IN and OUT"},
    };
    for (const auto& c : cases) {
        const e2e::CliRun run = e2e::runTolvar("render " + c.arguments);
        // Status 2 is the tool's own refusal. A crash or a shell that could not start would give
        // another number, so it cannot pass for one.
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        EXPECT_EQ(filesIn(folder), 2u) << c.arguments;  // no output, no temporary left behind
    }
}

// With no control set the output has to match the input byte for byte, header included, under the
// default host and under --host premiere.
TEST_F(CliRender, DefaultControlsCopyAnEightBitPicture) {
    const std::string input = ppm(5, 4, 255, gradient(5, 4, 255));
    e2e::writeFile(at("in.ppm"), input);
    const e2e::CliRun run = e2e::runTolvar("render " + at("in.ppm") + " " + at("out.ppm"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("1 frame, 5x4, 8-bit through After Effects 8-bit ARGB, copy"), std::string::npos)
        << run.output;
    EXPECT_EQ(fileText(at("out.ppm")), input);

    const e2e::CliRun quiet = e2e::runTolvar("render -q --host premiere " + at("in.ppm") + " " + at("again.ppm"));
    ASSERT_EQ(quiet.status, 0);
    // runCommand joins standard output and standard error, so -q has to silence both.
    EXPECT_EQ(quiet.output, "");
    EXPECT_EQ(fileText(at("again.ppm")), input);
}

TEST_F(CliRender, SixteenBitPicturesTakeTheFloatPath) {
    const std::string input = ppm(3, 2, 65535, gradient(3, 2, 65535));
    e2e::writeFile(at("in.ppm"), input);
    const e2e::CliRun run = e2e::runTolvar("render " + at("in.ppm") + " " + at("out.ppm"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("16-bit through Premiere Pro 32-bit float BGRA, copy"), std::string::npos) << run.output;
    // The header is 3 + 4 + 4 = 11 characters long, so exactly that much is cut out and the
    // samples are left aside.
    EXPECT_EQ(fileText(at("out.ppm")).substr(0, 11), "P6\n3 2\n255\n");  // PNM output is written with 8 bits
    const e2e::CliRun tiff = e2e::runTolvar("render " + at("in.ppm") + " " + at("out.tif"));
    ASSERT_EQ(tiff.status, 0) << tiff.output;
    EXPECT_TRUE(fs::exists(at("out.tif")));
    // A single-picture TIFF reads back: its default controls copy it.
    const e2e::CliRun back = e2e::runTolvar("render " + at("out.tif") + " " + at("back.tif"));
    ASSERT_EQ(back.status, 0) << back.output;
    const e2e::CliRun again = e2e::runTolvar("render " + at("back.tif") + " " + at("back.ppm"));
    ASSERT_EQ(again.status, 0) << again.output;
    // Both files are 8-bit PPMs of the same 16-bit source, one written directly and one after two
    // passes through TIFF. They match only if TIFF keeps enough of each sample to round to the
    // same byte.
    EXPECT_EQ(fileText(at("back.ppm")), fileText(at("out.ppm")));
}

// Every format written reads back: the lossless ones as they were written, byte for byte through PPM. IFF
// is written in tiles of 64 x 64 (70 x 40 holds part tiles); WebP is lossy, and its reader once failed on
// files of one picture.
TEST_F(CliRender, EveryFormatWrittenReadsBack) {
    const std::string input = ppm(70, 40, 255, gradient(70, 40, 255));
    e2e::writeFile(at("in.ppm"), input);
    // Each format makes a round trip, PPM to format to PPM, and the loop stops at the first one
    // that fails to write or read.
    for (const char* format : {"png", "tif", "bmp", "tga", "sgi", "dpx", "exr", "fits", "iff", "jp2", "webp"}) {
        const std::string written = at(std::string("out.") + format), back = at(std::string("back-") + format + ".ppm");
        const e2e::CliRun write = e2e::runTolvar("render -q " + at("in.ppm") + " " + written);
        ASSERT_EQ(write.status, 0) << format << "\n" << write.output;
        const e2e::CliRun read = e2e::runTolvar("render " + written + " " + back);
        ASSERT_EQ(read.status, 0) << format << "\n" << read.output;
        // The frame count and size are checked for every format. For webp this is the only check
        // on the picture, since its samples may change.
        EXPECT_NE(read.output.find("1 frame, 70x40,"), std::string::npos) << format << "\n" << read.output;
        if (std::string(format) != "webp") {
            EXPECT_EQ(fileText(back), input) << format;
        }
    }
}

TEST_F(CliRender, GradeFilesSetsLooksAndSequences) {
    for (int frame : {7, 8}) e2e::writeFile(at("shot." + std::to_string(frame) + ".ppm"), ppm(4, 4, 255, gradient(4, 4, 255)));
    // One small file tries the parts of the grade syntax: a comment line, spaces round the equals
    // sign, an empty line and a comment after a value.
    e2e::writeFile(at("warm.grade"), "# warmer\nTemperature = 40\n\nEffect On=off  # switched on below\n");
    // A table of two entries that lifts black to 0.1 and lowers white to 0.9, so it changes a
    // picture even without any other control.
    e2e::writeFile(at("look.cube"), "LUT_1D_SIZE 2\n0.1 0.1 0.1\n0.9 0.9 0.9\n");
    // The input and output patterns are filled in separately: frame 7 is read from shot.7.ppm and
    // written to graded.007.ppm.
    const e2e::CliRun run = e2e::runTolvar("render " + at("shot.%d.ppm") + " " + at("graded.%03d.ppm") +
                                           " --frames 7-8 --grade " + at("warm.grade") +
                                           " --set 'Effect On=on' --look " + at("look.cube"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("2 frames, 4x4"), std::string::npos) << run.output;
    // Both frames took the full path, which shows that --set is applied over the grade file's
    // Effect On=off.
    EXPECT_NE(run.output.find("full pipeline x2"), std::string::npos) << run.output;
    for (const char* name : {"graded.007.ppm", "graded.008.ppm"}) {
        ASSERT_TRUE(fs::exists(at(name))) << name;
        // Both outputs are compared with shot.7.ppm, as the two input frames hold the same
        // picture.
        EXPECT_NE(fileText(at(name)), fileText(at("shot.7.ppm")));
    }
    // Frames 7 and 8 exist and 9 does not, so the failure lies at the end of the range, after
    // frames that could have been written.
    EXPECT_EQ(e2e::runTolvar("render " + at("shot.%d.ppm") + " " + at("x.%d.ppm") + " --frames 7-9").status, 2);
    EXPECT_FALSE(fs::exists(at("x.7.ppm")));  // every input is checked before anything is written
    // A pattern with a %s beside the frame number also ends with status 2.
    EXPECT_EQ(e2e::runTolvar("render " + at("shot.%d%s.ppm") + " " + at("x.%d.ppm") + " --frames 7-8").status, 2);
}

TEST_F(CliRender, TheDemoWritesTheGradedPictureAndTheBeforeAfter) {
    // The demo writes into out/ under the working folder.
    const e2e::CliRun run = e2e::runTolvar("controls >/dev/null && cd " + folder.string() + " && " +
                                           TOLVAR_CLI_PATH + " render");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("full pipeline"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::exists(folder / "out/tolvar-demo.png"));
    EXPECT_TRUE(fs::exists(folder / "out/tolvar-demo-before-after.png"));
}

TEST_F(CliRender, EachFramesPathComesFromTheModuleAndTheUsersFoldersStayTheirs) {
    e2e::writeFile(at("in.ppm"), ppm(4, 3, 255, gradient(4, 3, 255)));
    // This folder lies under the shared HOME and not in the test's own folder, which is why the
    // test removes it at the end.
    const auto luts = e2e::testHome() / "Library/Application Support/TolvarColor/LUTs";
    fs::create_directories(luts);
    e2e::writeFile(luts / "5.lut", "LUT_1D_SIZE 2\n0.2 0.2 0.2\n0.8 0.8 0.8\n");
    // The expected texts include the commas on both sides, so the path has to be a whole field of
    // the summary and not a word inside another one.
    const struct {
        std::string settings, path;
    } cases[] = {
        {"--set 'Master Points=3' --set 'Master In 2=0.4' --set 'Master Out 2=0.6'", ", curves only, "},
        {"--set 'Input LUT=5'", ", full pipeline, "},  // found in the user's own LUT folder under HOME
        {"--set 'Input LUT=6'", ", copy, "},           // no such file: nothing at work
    };
    for (const auto& c : cases) {
        const e2e::CliRun run = e2e::runTolvar("render " + at("in.ppm") + " " + at("out.ppm") + " " + c.settings);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.path), std::string::npos) << c.settings << "\n" << run.output;
    }
    // The run counts its frames in a cache folder of its own, never in the user's.
    EXPECT_FALSE(fs::exists(e2e::cacheDir() / "renders.txt"));
    EXPECT_FALSE(fs::exists(e2e::cacheDir() / "render-paths.txt"));
    // Without this, a later test that sets Input LUT=5 would find this table.
    fs::remove_all(e2e::testHome() / "Library/Application Support");
}

TEST_F(CliRender, TheCardHostRendersThroughTheGpuFilterAsTheCpuDoes) {
    // The text starts with a space because it is appended straight after the other options.
    const std::string grade =
        " --set Exposure=0.4 --set 'Basic Saturation=130' --set 'Master Points=3' --set 'Master In 2=0.5'"
        " --set 'Master Out 2=0.6' --set 'Vignette Amount=-1.5'";
    // The card's frame within its tolerance of the CPU's: a few 16-bit codes, one 8-bit code.
    const struct {
        int maxval, codes;
    } cases[] = {{255, 1}, {65535, 17}};
    for (const auto& c : cases) {
        e2e::writeFile(at("in.ppm"), ppm(16, 8, c.maxval, gradient(16, 8, c.maxval)));
        const e2e::CliRun card = e2e::runTolvar("render " + at("in.ppm") + " " + at("card.ppm") + " --host card" + grade);
        ASSERT_EQ(card.status, 0) << card.output;
        // The summary has to name the card. A frame quietly rendered on the CPU would pass the
        // comparison below just as well.
        EXPECT_NE(card.output.find(" through the Premiere Pro GPU filter on the card (32-bit float BGRA), full pipeline,"),
                  std::string::npos)
            << card.output;
        // The same grade and input through the Premiere host, which gives the CPU picture to
        // compare with.
        const e2e::CliRun cpu = e2e::runTolvar("render " + at("in.ppm") + " " + at("cpu.ppm") + " --host premiere" + grade);
        ASSERT_EQ(cpu.status, 0) << cpu.output;

        const std::string a = fileText(at("card.ppm")), b = fileText(at("cpu.ppm"));
        // Checked before the bytes are compared by position, since both strings are read with the
        // same index.
        ASSERT_EQ(a.size(), b.size());
        const size_t header = a.size() - 16 * 8 * 3 * (c.maxval > 255 ? 2 : 1);
        EXPECT_EQ(a.substr(0, header), b.substr(0, header));
        EXPECT_NE(a, fileText(at("in.ppm")));
        int worst = 0;
        for (size_t i = header; i < a.size(); i += c.maxval > 255 ? 2 : 1) {
            const auto sample = [&](const std::string& s) {
                const auto byte = [&](size_t k) { return static_cast<int>(static_cast<uint8_t>(s[k])); };
                return c.maxval > 255 ? byte(i) << 8 | byte(i + 1) : byte(i);
            };
            worst = std::max(worst, std::abs(sample(a) - sample(b)));
        }
        EXPECT_LE(worst, c.codes) << c.maxval;
    }
}

namespace {

// A grade that reaches every section of the pipeline, key refinement and sharpening included.
const char* kEverySection =
    "Exposure=0.3\nContrast=20\nTemperature=10\nBasic Saturation=120\nVibrance=30\nFaded Film=10\nSharpen=40\n"
    "Shadow Tint X=0.3\nMaster Points=3\nMaster In 2=0.5\nMaster Out 2=0.6\nMidtones Wheel X=0.2\n"
    "Key H Low=0.9\nKey H High=0.15\nKey Denoise=50\nKey Blur=3\nHSL Saturation=140\nVignette Amount=-2\n";

// The samples of a 16-bit RGB PNG, read with libpng; empty for anything else.
std::vector<uint16_t> png16Samples(const std::string& path) {
    std::vector<uint16_t> samples;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return samples;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a value other than 0. The block is then
    // skipped and the cleanup below still runs, so a broken file gives an empty result.
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
        // The rows are read as stored, without conversion, so the two-bytes-a-sample layout
        // assumed below holds only for this depth and colour type.
        if (png_get_bit_depth(png, info) == 16 && png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB) {
            png_bytepp rows = png_get_rows(png, info);
            // Samples are stored high byte first, so sample i of a row is at bytes 2i and 2i + 1.
            // The rows belong to the info struct, so they are copied out before it is destroyed.
            for (png_uint_32 y = 0; y < height; ++y)
                for (png_uint_32 i = 0; i < width * 3; ++i)
                    samples.push_back(static_cast<uint16_t>(rows[y][2 * i] << 8 | rows[y][2 * i + 1]));
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return samples;
}

// The samples written as a PNG straight through libpng with its default settings (its own choice of filters).
bool writeWithLibpng(const std::string& path, int width, int height, int maximum, const std::vector<int>& samples) {
    // Expects width * height * 3 samples, row by row. It returns false when the file cannot be
    // opened or libpng gives up.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int bytes = maximum > 255 ? 2 : 1;
    std::vector<png_byte> pixels;
    // Only the low one or two bytes of a sample are kept, high byte first, so a value above the
    // maximum wraps around.
    for (const int sample : samples) {
        if (bytes == 2) pixels.push_back(static_cast<png_byte>(sample >> 8));
        pixels.push_back(static_cast<png_byte>(sample));
    }
    std::vector<png_bytep> rows;
    // The row pointers lead into pixels, so they are taken only once it is full: growing it later
    // could move the bytes. A 16-bit row 33 pixels wide takes 33 * 3 * 2 = 198 bytes.
    for (int y = 0; y < height; ++y) rows.push_back(pixels.data() + size_t(y) * width * 3 * bytes);
    // Set to true only after the last libpng call, so an error jump out of any of them leaves it
    // false.
    bool written = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8 * bytes, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        written = true;
    }
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return written;
}

// A PNG file's picture data as its rows are stored: each row's filter byte, then its filtered bytes.
std::string filteredRows(const std::string& path) {
    const std::string file = fileText(path);
    std::string compressed;
    // Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, its data and a
    // 4-byte checksum, so one with 13 data bytes at position 8 is followed by the next at 8 + 12 +
    // 13 = 33.
    for (size_t at = 8; at + 12 <= file.size();) {
        const auto* chunk = reinterpret_cast<const unsigned char*>(file.data() + at);
        const size_t length = size_t(chunk[0]) << 24 | size_t(chunk[1]) << 16 | size_t(chunk[2]) << 8 | chunk[3];
        // The picture's compressed stream may be spread over several IDAT chunks and can only be
        // unpacked as a whole, so their data is joined first.
        if (file.compare(at + 4, 4, "IDAT") == 0) compressed.append(file, at + 8, length);
        at += 12 + length;
    }
    // Room for 4 MiB of unpacked rows. A larger picture does not fit, uncompress then fails, and
    // the result is empty.
    std::string rows(size_t{1} << 22, '\0');
    // Goes in as the room available and comes back as the number of bytes unpacked, which resize
    // below cuts the string to.
    uLongf size = rows.size();
    if (uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   compressed.size()) != Z_OK)
        return {};
    rows.resize(size);
    return rows;
}

}  // namespace

TEST_F(CliRender, APngCompressedInSeveralBandsReadsBackByteForByte) {
    // Three megabytes of rows, compressed in bands joined into one stream, which libpng checks as it reads.
    constexpr int kWidth = 1000, kHeight = 1100;
    // A fixed seed gives the same noise on every run. Noise hardly shrinks, so the compressed data
    // stays about as large as the 1000 * 1100 * 3 = 3,300,000 bytes of samples.
    std::mt19937 random(7);
    std::vector<int> samples(size_t{kWidth} * kHeight * 3);
    for (int& sample : samples) sample = static_cast<int>(random() % 256);
    const std::string input = ppm(kWidth, kHeight, 255, samples);
    e2e::writeFile(at("in.ppm"), input);
    ASSERT_EQ(e2e::runTolvar("render -q " + at("in.ppm") + " " + at("out.png")).status, 0);
    const e2e::CliRun read = e2e::runTolvar("render -q " + at("out.png") + " " + at("back.ppm"));
    ASSERT_EQ(read.status, 0) << read.output;
    // Compared as a plain truth value, because EXPECT_EQ would print both multi-megabyte strings
    // when they differ.
    EXPECT_TRUE(fileText(at("back.ppm")) == input);
}

TEST_F(CliRender, APngsRowsAreFilteredAsLibpngFiltersThem) {
    // Rows of noise, of steps, flat and smooth, so that each of libpng's five filters wins somewhere; an odd
    // width, a one-row picture, 8 and 16 bits. The picture rendered without a grade keeps its samples.
    struct Case {
        int width, height, maximum;
    };
    // The second shape has two bytes a sample, which changes how far back a filter looks for its
    // left neighbour. The third has no row above for a filter to use.
    for (const Case& shape : {Case{61, 40, 255}, Case{33, 17, 65535}, Case{97, 1, 255}}) {
        SCOPED_TRACE(shape.maximum);
        std::mt19937 random(11);
        std::vector<int> samples;
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width * 3; ++x) {
                // Chosen by row, since PNG picks a filter for each row. The one-row picture
                // therefore holds only noise.
                const int kind = y % 5;
                const int value = kind == 0 ? int(random() % 256) : kind == 1 ? x * 5 + y : kind == 2 ? 200
                                  : kind == 3 ? (x / 3) * 7 + y * 3 : (x * x + y * 9) % 256;
                // Multiplying by 257 spreads an 8-bit value over 16 bits, so 255 becomes 65535,
                // and up to 63 is added so that low bytes vary too. Products that go past 65535
                // wrap when writeWithLibpng keeps their low 16 bits.
                samples.push_back(shape.maximum > 255 ? value * 257 + int(random() % 64) : value % 256);
            }
        ASSERT_TRUE(writeWithLibpng(at("libpng.png"), shape.width, shape.height, shape.maximum, samples));
        const e2e::CliRun run = e2e::runTolvar("render -q " + at("libpng.png") + " " + at("out.png"));
        ASSERT_EQ(run.status, 0) << run.output;
        // The rows are compared after unpacking, so the two files may compress differently. The
        // filter chosen for each row and the filtered bytes have to be the same.
        const std::string expected = filteredRows(at("libpng.png"));
        // filteredRows gives an empty string on failure, and two failures would otherwise count as
        // a match.
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(filteredRows(at("out.png")) == expected);
    }
}

TEST_F(CliRender, OnTheCardThePictureIsTheCpusWithinTheCardsTolerance) {
    e2e::writeFile(at("every.grade"), kEverySection);
    e2e::writeFile(at("deep.ppm"), ppm(37, 19, 65535, gradient(37, 19, 65535)));
    e2e::writeFile(at("plain.ppm"), ppm(37, 19, 255, gradient(37, 19, 255)));
    const std::string grade = " --grade " + at("every.grade");

    // 16-bit pictures take the float path and come back in steps finer than the tolerance.
    const e2e::CliRun cpu = e2e::runTolvar("render " + at("deep.ppm") + " " + at("cpu.png") + grade);
    const e2e::CliRun card = e2e::runTolvar("render --gpu " + at("deep.ppm") + " " + at("card.png") + grade);
    ASSERT_EQ(cpu.status, 0) << cpu.output;
    ASSERT_EQ(card.status, 0) << card.output;
    // Keeps the two summaries apart: a render without --gpu must not mention the card at all.
    EXPECT_EQ(cpu.output.find("card"), std::string::npos) << cpu.output;
    EXPECT_NE(card.output.find("Premiere Pro 32-bit float BGRA, full pipeline, rendered on the card"),
              std::string::npos)
        << card.output;
    const std::vector<uint16_t> expected = png16Samples(at("cpu.png")), rendered = png16Samples(at("card.png"));
    // 37 * 19 * 3 = 2109 samples. png16Samples returns nothing for an unreadable or 8-bit file, so
    // this also shows that a 16-bit RGB picture was written.
    ASSERT_EQ(expected.size(), 37u * 19 * 3);
    ASSERT_EQ(rendered.size(), expected.size());
    // The allowance is 0.00025 of full scale, about 16.4 codes, plus one for rounding to whole
    // codes. The loop stops at the first sample outside it.
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(rendered[i], expected[i], 2.5e-4 * 65535 + 1) << i;

    // The switch left in the caller's environment does not reach a plain render: that stays the CPU's.
    ASSERT_NE(rendered, expected) << "the two renderers round differently";
    // The variable is set in front of the command, so only this one run of the tool has it in its
    // environment.
    const e2e::CliRun inherited = e2e::runCommand("TOLVAR_GPU_TEST=1 " + std::string(TOLVAR_CLI_PATH) + " render " +
                                                  at("deep.ppm") + " " + at("again.png") + grade);
    ASSERT_EQ(inherited.status, 0) << inherited.output;
    // Exact equality is a fair test here because the card's picture was just shown to differ from
    // the CPU's in at least one sample.
    EXPECT_EQ(png16Samples(at("again.png")), expected);

    // An 8-bit picture goes to the card as floats and comes back within one code of the 8-bit CPU render.
    ASSERT_EQ(e2e::runTolvar("render --host premiere " + at("plain.ppm") + " " + at("cpu8.ppm") + grade).status, 0);
    const e2e::CliRun card8 = e2e::runTolvar("render --gpu " + at("plain.ppm") + " " + at("card8.ppm") + grade);
    ASSERT_EQ(card8.status, 0) << card8.output;
    EXPECT_NE(card8.output.find("8-bit through Premiere Pro 32-bit float BGRA"), std::string::npos) << card8.output;
    const std::string bytes8 = fileText(at("cpu8.ppm")), card8Bytes = fileText(at("card8.ppm"));
    // The loop below indexes both strings up to the length of one, so the sizes have to agree
    // first.
    ASSERT_EQ(card8Bytes.size(), bytes8.size());
    // Shows that the grade changed the picture, since two plain copies would also agree within one
    // code.
    EXPECT_NE(bytes8, fileText(at("plain.ppm")));
    // The casts matter because char may be signed: bytes 127 and 128 are one code apart but would
    // be read as 127 and -128. The loop also runs over the header, where equal bytes pass.
    for (size_t i = 0; i < bytes8.size(); ++i)
        ASSERT_LE(std::abs(static_cast<uint8_t>(card8Bytes[i]) - static_cast<uint8_t>(bytes8[i])), 1) << i;
}

// Without any control set there is nothing to grade and the card does not take the frame. The run
// still succeeds with a correct copy, and the summary has to say that the CPU made it.
TEST_F(CliRender, OnTheCardTheSummaryNeverClaimsAFrameTheCpuRendered) {
    e2e::writeFile(at("in.ppm"), ppm(6, 4, 255, gradient(6, 4, 255)));
    const e2e::CliRun copy = e2e::runTolvar("render --gpu " + at("in.ppm") + " " + at("out.ppm"));
    ASSERT_EQ(copy.status, 0) << copy.output;
    EXPECT_NE(copy.output.find(", copy, rendered on the CPU: the card did not take the frame"), std::string::npos)
        << copy.output;
    EXPECT_EQ(fileText(at("out.ppm")), fileText(at("in.ppm")));

    // --gpu together with the After Effects host is refused outright with status 2, before any
    // output exists.
    const e2e::CliRun refused = e2e::runTolvar("render --gpu --host ae " + at("in.ppm") + " " + at("x.ppm"));
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("--gpu"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(at("x.ppm")));
}
