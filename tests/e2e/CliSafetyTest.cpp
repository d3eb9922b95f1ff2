// tolvar render never destroys a picture, reads LUT files within the effect's limit, keeps straight alpha as
// the file holds it, and leaves nothing behind however it ends.
#include "tests/e2e/Cli.h"
#include "toolkit/OutsideProgram.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test two folders of its own, named after the test: `folder` for the pictures it makes
// and `temporary` for what the tool puts under TMPDIR. Both variables are set in this process's
// environment, so the tool inherits them when a test starts it. The tests then judge a run by
// listing the two folders.
struct CliSafety : ::testing::Test {
    void SetUp() override {
        // The test's name keeps the folders of different tests apart, so two tests do not see each
        // other's files in their listings.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        folder = e2e::testHome() / ("safety-" + name);
        temporary = e2e::testHome() / ("tmp-" + name);
        // Clearing happens here and not in TearDown, so the files of a failed test stay to be
        // looked at. Without it, files from an earlier run would break the tests that compare a
        // whole listing or expect an empty one.
        fs::remove_all(folder);
        fs::remove_all(temporary);
        fs::create_directories(folder);
        fs::create_directories(temporary);
        ::setenv("TMPDIR", temporary.c_str(), 1);  // what the tool leaves in the temporary folder shows here
        // Under the leak checker, the tool's own leaks count and the format libraries' do not.
        ::setenv("LSAN_OPTIONS", "print_suppressions=0:suppressions=" TOLVAR_TEST_DATA "/leaks-of-libraries.supp", 1);
    }
    // TOLVAR_LUT_DIR is set by one test and not by SetUp. Unsetting it here also covers a test
    // that an ASSERT ends early, as GoogleTest still calls TearDown then; otherwise the next
    // test's tool would look into a LUT folder that is not its own.
    void TearDown() override {
        ::unsetenv("LSAN_OPTIONS");
        ::unsetenv("TMPDIR");
        ::unsetenv("TOLVAR_LUT_DIR");
    }
    std::string at(const std::string& name) const { return (folder / name).string(); }
    // Lists one level, hidden names included, which matters because the tool's unfinished outputs
    // start with a dot. A directory iterator gives no particular order, so the names are sorted; a
    // list to compare with must be written in sorted order too.
    std::vector<std::string> namesIn(const fs::path& where) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path folder, temporary;
};

// The tool started with these arguments (without "tolvar"), standard output and error on the descriptors given
// (-1: /dev/null for standard output, the test's own standard error).
pid_t startTolvar(const std::vector<std::string>& arguments, int output = -1, int errors = -1) {
    using tolvartool::Destination;
    e2e::testHome();
    std::vector<std::string> all = {TOLVAR_CLI_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return tolvartool::startProgram({all, output >= 0 ? Destination::into(output) : Destination::discarded(),
                                    errors >= 0 ? Destination::into(errors) : Destination::inherited(), true})
        .pid;
}

// The child's wait status once it ends within `patience`; otherwise it is killed and the answer is -1.
int endOf(pid_t child, std::chrono::seconds patience) {
    // The first wait has a deadline and gives nothing when it passes. The second, after SIGKILL,
    // has none: it reaps the child, so that no zombie and no running tool outlives the test. The
    // answer -1 satisfies neither kind of check the callers make, since it is not 0 and glibc's
    // WIFSIGNALED does not hold for it.
    if (const auto status = tolvartool::waitForProgram(child, std::chrono::steady_clock::now() + patience))
        return *status;
    ::kill(child, SIGKILL);
    tolvartool::waitForProgram(child);
    return -1;
}

// Builds a binary PPM whose pixel bytes run 0, 37, 74 and so on modulo 256, so byte 7 is 259 - 256
// = 3. The same size gives the same bytes on each call, which lets a test compare an output file
// with a fresh ppm(4, 3) instead of keeping the input.
std::string ppm(int width, int height) {
    std::ostringstream text;
    text << "P6\n" << width << " " << height << "\n255\n";
    for (int i = 0; i < width * height * 3; ++i) text.put(static_cast<char>((i * 37) % 256));
    return text.str();
}

// A PNG of a few bytes whose header claims width x height pixels: a valid signature, an IHDR chunk with its
// CRC, an empty IDAT and the end.
std::string pngClaiming(uint32_t width, uint32_t height) {
    // A PNG chunk is the length of its data, its type, the data and a CRC. The length counts the
    // data alone, while the CRC covers type and data, hence `body`. For IEND the length is 0 and
    // the CRC is that of the four type letters.
    const auto chunk = [](const std::string& type, const std::string& data) {
        const auto bigEndian = [](uint32_t v) {
            return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
        };
        const std::string body = type + data;
        const uint32_t crc = static_cast<uint32_t>(
            ::crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return bigEndian(static_cast<uint32_t>(data.size())) + body + bigEndian(crc);
    };
    // Width and height go in with the highest byte first: 60000 is 0xEA60 and becomes 00 00 EA 60.
    std::string header;
    for (const uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>(v >> shift));
    // The length is given because the literal holds zero bytes; built from the pointer alone, the
    // string would end at the first of them and the chunk would be too short.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
           chunk("IEND", "");
}

// Writes the lowest `bytes` bytes of the value, lowest first, and drops the rest: 42 in two bytes
// is 2A 00. The GIF, TIFF and EXR builders below share it, so a value wider than its field is cut
// without a word.
std::string littleEndian(uint64_t value, int bytes) {
    std::string text;
    for (int i = 0; i < bytes; ++i) text.push_back(static_cast<char>(value >> (8 * i)));
    return text;
}

// A GIF of one pixel on a logical screen of width x height.
std::string gifScreen(uint16_t width, uint16_t height) {
    // The literal is split before the D on purpose. D is a hexadecimal digit, so joined to the
    // \x02 in front of it the two would be read as one longer escape.
    static constexpr char kRest[] = "\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
                                    "D\x01\x00;";  // colour table, one pixel's picture, the end
    // sizeof counts the array with its closing zero, so one is taken off; strlen would stop at the
    // first zero byte inside the data.
    return "GIF89a" + littleEndian(width, 2) + littleEndian(height, 2) + std::string(kRest, sizeof kRest - 1);
}

// An uncompressed TIFF of width x height in tiles of tile x tile (0: in strips of 32 rows, as OpenImageIO writes
// them), `channels` samples of `bits` per pixel; its pixels follow the header and are zero.
std::string tiff(uint32_t width, uint32_t height, uint32_t tile, uint16_t channels, uint16_t bits) {
    // The first factor is widened to 64 bits so that the whole product is computed there. The wide
    // picture of 10000000 x 1 with 3 samples of 16 bits gives 60000000 bytes. The pixels are sized
    // by the picture and not by the tile, so a 16 x 16 grey file stays at 256 bytes even when it
    // claims tiles of 65520.
    const uint64_t dataBytes = uint64_t(width) * height * channels * bits / 8;
    std::vector<std::pair<uint16_t, uint32_t>> tags = {
        {256, width}, {257, height}, {258, bits}, {259, 1}, {262, channels >= 3 ? 2 : 1}, {277, channels}};
    // Must be counted while `tags` still holds just the six common entries, because the position
    // of the pixels depends on the final count and is itself stored in one of the entries added
    // below.
    const uint32_t entries = static_cast<uint32_t>(tags.size()) + (tile ? 4 : 3);
    // The pixels start after the 8-byte header, the 2-byte entry count, 12 bytes for each entry
    // and the 4-byte link to a next directory. With tiles that is 8 + 2 + 120 + 4 = 134, with
    // strips 8 + 2 + 108 + 4 = 122.
    const uint32_t data = 8 + 2 + entries * 12 + 4;
    // Either form lists a single block, so one offset and one byte count fit in the entries
    // themselves. In strips, that describes a picture of at most 32 rows.
    if (tile) tags.insert(tags.end(), {{322, tile}, {323, tile}, {324, data}, {325, static_cast<uint32_t>(dataBytes)}});
    else tags.insert(tags.end(), {{273, data}, {278, 32}, {279, static_cast<uint32_t>(dataBytes)}});
    // TIFF wants a directory's entries in rising order of tag. The strip tag 273 belongs between
    // 262 and 277, so appending alone would not do.
    std::sort(tags.begin(), tags.end());
    std::string text = "II" + littleEndian(42, 2) + littleEndian(8, 4) + littleEndian(entries, 2);
    for (const auto& [tag, value] : tags) {
        // These tags are written as type 3 (16-bit), the others as type 4 (32-bit). A short value
        // sits at the front of the 4-byte value field, and in little-endian order writing it as
        // four bytes puts it exactly there, so both types share one line.
        const bool shortValue = tag == 258 || tag == 259 || tag == 262 || tag == 277;
        text += littleEndian(tag, 2) + littleEndian(shortValue ? 3 : 4, 2) + littleEndian(1, 4) + littleEndian(value, 4);
    }
    return text + littleEndian(0, 4) + std::string(dataBytes, '\0');
}

// The corners are inclusive, as EXR stores them: 0 to 15 is 16 pixels. The data window says where
// pixels exist and may be smaller than the display window around it.
struct ExrWindows {
    int32_t data[4];     // left, top, right, bottom
    int32_t display[4];
};

// An attribute is its name and its type, each ended by a zero byte, then a 4-byte size and the
// value. The size lets exrAttributeOf step over attributes it is not asked for.
std::string exrAttribute(const std::string& name, const std::string& type, const std::string& value) {
    return name + '\0' + type + '\0' + littleEndian(value.size(), 4) + value;
}

// The header attributes every EXR part has: half-float `channels` (in the order EXR keeps them, sorted),
// uncompressed, in `windows`.
std::string exrHeader(const std::vector<std::string>& channels, const ExrWindows& windows) {
    // Each channel entry is a name ended by zero, pixel type 1 (half float), four zero bytes and a
    // sampling of 1 in both directions. One more zero byte ends the list; it is added where the
    // list is stored.
    std::string list;
    for (const auto& name : channels)
        list += name + '\0' + littleEndian(1, 4) + std::string(4, '\0') + littleEndian(1, 4) + littleEndian(1, 4);
    const auto box = [](const int32_t* v) {
        return littleEndian(uint32_t(v[0]), 4) + littleEndian(uint32_t(v[1]), 4) + littleEndian(uint32_t(v[2]), 4) +
               littleEndian(uint32_t(v[3]), 4);
    };
    const std::string one = littleEndian(0x3f800000, 4);
    // The zero byte that ends a header is left to the caller, because exrTiled and exrTwoParts
    // still append attributes of their own. Ending it here would turn those into stray bytes after
    // the header.
    return exrAttribute("channels", "chlist", list + '\0') + exrAttribute("compression", "compression", std::string(1, '\0')) +
           exrAttribute("dataWindow", "box2i", box(windows.data)) + exrAttribute("displayWindow", "box2i", box(windows.display)) +
           exrAttribute("lineOrder", "lineOrder", std::string(1, '\0')) + exrAttribute("pixelAspectRatio", "float", one) +
           exrAttribute("screenWindowCenter", "v2f", std::string(8, '\0')) + exrAttribute("screenWindowWidth", "float", one);
}

const std::string kExrMagic("\x76\x2f\x31\x01", 4);

// A scanline EXR whose every sample is the half float `sample`.
std::string exrScanlines(const std::vector<std::string>& channels, const ExrWindows& windows, uint16_t sample) {
    // The corners are inclusive, hence the + 1: a window from 100 to 115 is 16 pixels wide.
    const int width = windows.data[2] - windows.data[0] + 1, height = windows.data[3] - windows.data[1] + 1;
    const std::string header = kExrMagic + littleEndian(2, 4) + exrHeader(channels, windows) + '\0';
    // Two bytes for each half float: 16 pixels with four channels make 128 bytes. EXR keeps a
    // line's samples channel by channel, but as every sample has the same value the line can be
    // filled without regard to that.
    const size_t lineBytes = size_t(width) * channels.size() * 2;
    std::string line;
    for (size_t i = 0; i < lineBytes / 2; ++i) line += littleEndian(sample, 2);
    std::string offsets, lines;
    for (int y = 0; y < height; ++y) {
        offsets += littleEndian(header.size() + size_t(height) * 8 + lines.size(), 8);
        lines += littleEndian(uint32_t(windows.data[1] + y), 4) + littleEndian(lineBytes, 4) + line;
    }
    return header + offsets + lines;
}

// A 16 x 16 half-float RGB EXR in tiles of tile x tile pixels, its one tile's pixels not written.
std::string exrTiled(uint32_t tile) {
    const ExrWindows windows{{0, 0, 15, 15}, {0, 0, 15, 15}};
    // 0x202 is format version 2 with the flag for a single tiled part. The final zero byte ends
    // the header after the added "tiles" attribute.
    const std::string header = kExrMagic + littleEndian(0x202, 4) + exrHeader({"B", "G", "R"}, windows) +
                               exrAttribute("tiles", "tiledesc", littleEndian(tile, 4) + littleEndian(tile, 4) + '\0') + '\0';
    // The offset table has one entry of 8 bytes right behind the header, so the tile's block
    // begins 8 bytes after the header's end.
    const uint64_t firstTile = header.size() + 8;
    // The block holds four zero coordinates (16 bytes), its size and 16 x 16 x 3 x 2 = 1536 zero
    // bytes. That is the size of the picture, however large `tile` claims to be, so the file stays
    // small.
    return header + littleEndian(firstTile, 8) + std::string(16, '\0') + littleEndian(16 * 16 * 3 * 2, 4) +
           std::string(16 * 16 * 3 * 2, '\0');
}

// An EXR of two parts (layers), each a 4 x 4 RGB picture.
std::string exrTwoParts() {
    const ExrWindows windows{{0, 0, 3, 3}, {0, 0, 3, 3}};
    // 0x1002 is version 2 with the flag for several parts. Such a file needs a name, a type and a
    // chunk count in each header, which is why they are added to the shared attributes.
    std::string text = kExrMagic + littleEndian(0x1002, 4);
    for (const char* name : {"beauty", "shadow"})
        text += exrHeader({"B", "G", "R"}, windows) + exrAttribute("name", "string", name) +
                exrAttribute("type", "string", "scanlineimage") + exrAttribute("chunkCount", "int", littleEndian(4, 4)) + '\0';
    // An empty header, which is a single zero byte, ends the list of headers.
    text += '\0';
    // One chunk is the part number, the line number, the size and 24 bytes of samples, 36 bytes in
    // all. The part number is what a one-part file does not have.
    const size_t lineBytes = 4 * 3 * 2, chunkBytes = 4 + 4 + 4 + lineBytes;
    const size_t first = text.size() + 2 * 4 * 8;
    for (size_t chunk = 0; chunk < 8; ++chunk) text += littleEndian(first + chunk * chunkBytes, 8);
    for (uint32_t part = 0; part < 2; ++part)
        for (uint32_t y = 0; y < 4; ++y) text += littleEndian(part, 4) + littleEndian(y, 4) + littleEndian(lineBytes, 4) + std::string(lineBytes, '\0');
    return text;
}

// The value of a header attribute of a one-part EXR, or nothing.
std::string exrAttributeOf(const std::string& file, const std::string& wanted) {
    // Starts behind the 4-byte magic and the 4-byte version. A zero byte where a name should begin
    // is the end of the header.
    for (size_t at = 8; at < file.size() && file[at] != '\0';) {
        const std::string name = file.c_str() + at;
        const size_t type = at + name.size() + 1;
        // When no zero byte follows, find gives npos and adding 1 wraps it to 0, which the next
        // line tests for. For "dataWindow" of type "box2i" the size stands at + 11 + 6 = 17 bytes
        // from the entry's start, and with its 16 bytes of value the next entry begins at + 37.
        const size_t sizeAt = file.find('\0', type) + 1;
        if (sizeAt == 0 || sizeAt + 4 > file.size()) break;
        uint32_t size = 0;
        // Goes from the highest byte down because the size is stored lowest byte first. Through
        // unsigned char, a byte of 0x80 or more is not widened as a negative number that would set
        // all the higher bits.
        for (int i = 3; i >= 0; --i) size = size << 8 | static_cast<unsigned char>(file[sizeAt + size_t(i)]);
        if (name == wanted) return file.substr(sizeAt + 4, size);
        at = sizeAt + 4 + size;
    }
    // An attribute that is absent and one whose value has no bytes give the same answer.
    return "";
}

// Noise: no format's compression makes it much smaller than its pixels.
std::string noisePpm(int width, int height) {
    std::string text = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // A fixed start value makes the same noise on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (int i = 0; i < width * height * 3; ++i) {
        // The product wraps at 32 bits, which is defined for unsigned numbers and is the
        // generator's modulus. The output takes the top byte, as the low bits of such a generator
        // repeat after a short period.
        state = state * 1664525u + 1013904223u;
        text.push_back(static_cast<char>(state >> 24));
    }
    return text;
}

// A folder whose file system fills part-way through a write: a 64 KiB tmpfs where this process may mount
// one, else a file size limit of 64 KiB on the tool's process (the shell prefix; a write past it fails with
// "File too large" once SIGXFSZ is ignored).
struct SmallDisk {
    // Tries the mount first, as it needs privileges many test machines do not grant. If neither
    // way works, `reason` stays empty, and that is how usable() answers. The two ways differ:
    // tmpfs limits the folder as a whole, the prefix limits each file of the process it starts.
    explicit SmallDisk(const fs::path& where) : folder(where) {
        fs::create_directories(folder);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0) {
            mounted = true;
            reason = std::strerror(ENOSPC);
        } else if (tolvartool::findProgram("prlimit")) {
            // An ignored signal stays ignored in the programs a shell starts, so the trap reaches
            // the tool through prlimit. Without it SIGXFSZ would end the tool before it could
            // report the failed write. The text must end in a space, since the tool's path is
            // appended directly.
            prefix = "trap '' XFSZ; prlimit --fsize=65536 ";
            reason = std::strerror(EFBIG);
        }
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount out of the tree even while something still has a file open in
        // it. A mount that stayed would keep the next run's SetUp from removing the folder. The
        // flag keeps a folder that was not mounted from being unmounted.
        if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
    }
    bool usable() const { return !reason.empty(); }
    // Takes every free byte, so that even a small file cannot be written (tmpfs only).
    void fill() const {
        std::ofstream filler(folder / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // The failing write ends the loop. The limit of 64 blocks of 4096 bytes, 256 KiB, is four
        // times the size of the file system and only a bound for the case that writing does not
        // fail.
        for (int i = 0; i < 64 && filler.write(block.data(), block.size()); ++i) {
        }
    }
    fs::path folder;
    bool mounted = false;
    std::string prefix;  // before the tool's path on the command line
    std::string reason;  // the system's words for the failed write
};

// A file that cannot be opened gives an empty string, so comparing with a text that is not empty
// also shows that the file exists.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Returns void because ASSERT_TRUE needs that. A failure here leaves this helper only; the test
// that called it is marked as failed but goes on.
void writeRgbaPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The first 0 keeps the samples at 8 bits as they are, and the second, the row stride, stands
    // for rows packed without gaps. PNG_FORMAT_RGBA is straight alpha, so colour under alpha 0 is
    // written as given.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) << image.message;
}

std::vector<uint8_t> readRgbaPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Begin fills in the size and the file's own format, so the wanted format has to be set after
    // it and before the buffer is measured. Each failure gives an empty vector, which cannot equal
    // the pixels a test expects.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return {};
    return rgba;
}

}  // namespace

// Each case names one and the same file in two ways that differ as text: a relative path, an
// absolute one, a symbolic link on either side, a detour through the parent folder, and a sequence
// in which the clash is between different frames. Comparing the two arguments as strings would
// miss them all.
TEST_F(CliSafety, AnInputIsNeverOverwrittenUnderAnotherName) {
    const std::string picture = ppm(4, 3);
    e2e::writeFile(at("in.ppm"), picture);
    fs::create_symlink(at("in.ppm"), at("link.ppm"));
    for (int frame : {1, 2}) e2e::writeFile(at("shot." + std::to_string(frame) + ".ppm"), picture);
    fs::create_symlink(at("shot.2.ppm"), at("out.1.ppm"));  // frame 1's output is frame 2's input
    // The relative names mean the test's folder only after a cd, so the whole shell line is built
    // here, with the tool's path in it.
    const std::string relative = "cd " + folder.string() + " && " + TOLVAR_CLI_PATH + " render ";
    const struct {
        std::string command;
    } cases[] = {
        {relative + "in.ppm ./in.ppm"},
        {relative + "in.ppm " + at("in.ppm")},
        {relative + "in.ppm link.ppm"},
        {relative + "link.ppm in.ppm"},
        {relative + "in.ppm ../" + folder.filename().string() + "/in.ppm"},
        {relative + "shot.%d.ppm out.%d.ppm --frames 1-2"},
    };
    for (const auto& c : cases) {
        // runTolvar takes the text after the tool's name, so a harmless command with its output
        // discarded comes first and && lets the shell go on to the cd and the real command.
        const e2e::CliRun run = e2e::runTolvar("controls >/dev/null && " + c.command);
        EXPECT_EQ(run.status, 2) << c.command << "\n" << run.output;
        EXPECT_NE(run.output.find("OUT would overwrite IN"), std::string::npos) << c.command << "\n" << run.output;
        // Status and message are not enough: the contents are read again after each case, and the
        // link must still be a link and not have been replaced by a picture.
        EXPECT_EQ(fileText(at("in.ppm")), picture);
        EXPECT_EQ(fileText(at("shot.2.ppm")), picture);
        EXPECT_TRUE(fs::is_symlink(at("link.ppm")));
    }
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"in.ppm", "link.ppm", "out.1.ppm", "shot.1.ppm", "shot.2.ppm"}));
}

TEST_F(CliSafety, AnOversizeLutIsRefusedByItsSizeBeforeItIsRead) {
    e2e::writeFile(at("in.ppm"), ppm(4, 3));
    {
        std::ofstream big(at("big.cube"), std::ios::binary);
        big << "LUT_1D_SIZE 2\n";
    }
    // 3ull because 3 << 30 is 3221225472 and does not fit an int. The resize leaves a hole, so the
    // file takes next to no disk space while its size is about 19 times the limit.
    fs::resize_file(at("big.cube"), 3ull << 30);  // a sparse 3 GiB file: reading it would take seconds and gigabytes
    const auto start = std::chrono::steady_clock::now();
    const e2e::CliRun run = e2e::runTolvar("render " + at("in.ppm") + " " + at("out.ppm") + " --look " + at("big.cube"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // a guard, not a measurement
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_NE(run.output.find("larger than 160 MiB"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(at("out.ppm")));
    EXPECT_TRUE(namesIn(temporary).empty());
}

TEST_F(CliSafety, StraightAlphaIsKeptAndGradedAsItsOpaqueColour) {
    // Part-transparent, opaque and fully transparent pixels of one colour, and a colour under alpha 0.
    const std::vector<uint8_t> rgba = {200, 120, 40, 128, 200, 120, 40, 255, 200, 120, 40, 0, 17, 230, 99, 0,
                                       1,   2,   3,  4,   250, 251, 252, 253, 90, 60, 30, 255, 10, 20, 30, 1};
    // Eight pixels in 4 x 2. The first three share the colour 200, 120, 40 with alpha 128, 255 and
    // 0, which is what the graded half of the test builds on.
    writeRgbaPng(at("in.png"), 4, 2, rgba);
    const e2e::CliRun copy = e2e::runTolvar("render " + at("in.png") + " " + at("copy.png"));
    ASSERT_EQ(copy.status, 0) << copy.output;
    EXPECT_EQ(readRgbaPng(at("copy.png")), rgba);  // the copy path is byte-exact, colour under alpha 0 included

    const e2e::CliRun graded = e2e::runTolvar("render " + at("in.png") + " " + at("graded.png") + " --set Exposure=1");
    ASSERT_EQ(graded.status, 0) << graded.output;
    const std::vector<uint8_t> out = readRgbaPng(at("graded.png"));
    ASSERT_EQ(out.size(), rgba.size());
    // Pixel 1 is the opaque one and starts at byte 4, so out[4 + c] is the reference. Pixels 0 and
    // 2 must come out in the same colour; grading a colour already multiplied by its alpha would
    // give them other values than the opaque pixel.
    for (int pixel : {0, 2}) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(out[pixel * 4 + c], out[4 + c]) << "pixel " << pixel << " channel " << c;
        EXPECT_EQ(out[pixel * 4 + 3], rgba[pixel * 4 + 3]);  // alpha passes untouched
    }
    // Without this check, a render that ignored --set would pass the comparisons above, since
    // three equal colours would simply stay equal.
    EXPECT_NE(out[4], rgba[4]);  // the grade did something
}

TEST_F(CliSafety, NothingIsLeftBehindAfterARefusedLutOrAnErrorMidSequence) {
    e2e::writeFile(at("in.ppm"), ppm(4, 3));
    // A 3D table of size 2 needs 2 x 2 x 2 = 8 lines and this one has a single line, which are the
    // two numbers the message must name.
    e2e::writeFile(at("bad.cube"), "LUT_3D_SIZE 2\n0 0 0\n");
    const e2e::CliRun refused = e2e::runTolvar("render " + at("in.ppm") + " " + at("out.ppm") + " --input-lut " + at("bad.cube"));
    EXPECT_EQ(refused.status, 2) << refused.output;
    EXPECT_NE(refused.output.find("bad.cube is not a Cube LUT the effect reads: the table holds 1 lines where its sizes "
                                  "ask for 8"),
              std::string::npos)
        << refused.output;
    EXPECT_TRUE(namesIn(temporary).empty());

    // Frame 3 cannot be written (its name is a folder): frames 1 and 2 are not left behind either.
    for (int frame : {1, 2, 3}) e2e::writeFile(at("shot." + std::to_string(frame) + ".ppm"), ppm(4, 3));
    fs::create_directories(at("out.3.png"));
    const e2e::CliRun mid = e2e::runTolvar("render " + at("shot.%d.ppm") + " " + at("out.%d.png") + " --frames 1-3");
    EXPECT_EQ(mid.status, 2) << mid.output;
    EXPECT_NE(mid.output.find("out.3.png: it is a folder"), std::string::npos) << mid.output;
    // The full listing shows that out.1.png and out.2.png are absent although both frames could be
    // written: a sequence that fails at its last frame delivers none. The folder out.3.png must
    // survive as it was.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"bad.cube", "in.ppm", "out.3.png", "shot.1.ppm", "shot.2.ppm",
                                                         "shot.3.ppm"}));
    EXPECT_TRUE(namesIn(temporary).empty());
}

TEST_F(CliSafety, AnInterruptedSequenceLeavesNothingBehind) {
    // The range "1-400" in the arguments below is written out by hand and has to be changed
    // together with this number. So many frames keep the run going long enough for the signal to
    // arrive in its middle.
    constexpr int kFrames = 400;
    const std::string frame = ppm(320, 240);
    for (int i = 1; i <= kFrames; ++i) e2e::writeFile(at("shot." + std::to_string(i) + ".ppm"), frame);
    e2e::writeFile(at("look.cube"), "LUT_1D_SIZE 2\n0.1 0.1 0.1\n0.9 0.9 0.9\n");
    e2e::testHome();
    const std::string pattern = at("shot.%d.ppm"), out = at("out.%d.png"), look = at("look.cube");
    const pid_t child = startTolvar({"render", pattern, out, "--frames", "1-400", "--look", look, "-q"});
    ASSERT_GE(child, 0);
    // Once the first output frame is under way, Ctrl-C.
    const auto hasOutput = [&] {
        // An output under construction has a hidden name that begins with a dot and the output's
        // name, beside the place it will go to. rfind with position 0 can match at the start only,
        // so it is a test for a prefix.
        for (const auto& name : namesIn(folder))
            if (name.rfind(".out.", 0) == 0) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!hasOutput() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(hasOutput());
    ::kill(child, SIGINT);
    int status = 0;
    // The tool must end by the signal itself and not with an ordinary exit code, so that a shell
    // or script that started it can tell an interruption from a failure.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    for (const auto& name : namesIn(folder))
        EXPECT_TRUE(name.rfind("shot.", 0) == 0 || name == "look.cube") << name << " was left behind";
    EXPECT_TRUE(namesIn(temporary).empty());
}

// Runs a long table of wrong or odd inputs and holds each to an exit status and a piece of its
// message. The files are prepared first, and the cases share them as well as the one output name,
// so an added case must leave the inputs as it found them.
TEST_F(CliSafety, CarelessInputGetsAnHonestAnswer) {
    e2e::writeFile(at("in.ppm"), ppm(4, 3));
    e2e::writeFile(at("wide.2.ppm"), ppm(5, 3));
    e2e::writeFile(at("wide.1.ppm"), ppm(4, 3));
    e2e::writeFile(at("header.cube"), "LUT_3D_SIZE 1\n0 0 0\n");
    fs::create_directories(at("folder"));
    fs::create_directories(at("luts"));  // the user's LUT folder, holding a file the effect refuses
    e2e::writeFile(at("luts/7.lut"), "LUT_3D_SIZE 1\n0 0 0\n");
    ::setenv("TOLVAR_LUT_DIR", at("luts").c_str(), 1);
    // The length of 10 keeps the zero byte and the one after it in the file; a plain literal would
    // end before them.
    e2e::writeFile(at("binary.grade"), std::string("\x89PNG\r\n\x1a\n\0\x01", 10));
    // The tool makes the JPEG itself. Half of it, written as cut.jpg, has a proper beginning but
    // ends in the middle of the data.
    ASSERT_EQ(e2e::runTolvar("render -q " + at("in.ppm") + " " + at("whole.jpg")).status, 0);
    const std::string jpeg = fileText(at("whole.jpg"));
    e2e::writeFile(at("cut.jpg"), jpeg.substr(0, jpeg.size() / 2));
    const std::string in = at("in.ppm"), out = at("out.ppm");
    e2e::writeFile(at("look.png"), "Exposure=1\n");  // a grade file under a picture's name
    e2e::writeFile(at("look.cube"), "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
    // Nobody writes to this pipe, so simply opening it for reading would block. The case below
    // therefore passes only if the tool looks at the kind of file first.
    ASSERT_EQ(::mkfifo(at("pipe.cube").c_str(), 0600), 0);
    e2e::writeFile(at("mixed.1.ppm"), ppm(4, 3));
    // A maximum of 65535 means two bytes for each sample, so 4 x 3 x 3 x 2 = 72 bytes. Together
    // with the 8-bit mixed.1.ppm this is a sequence whose frames differ in depth but not in size.
    e2e::writeFile(at("mixed.2.ppm"), "P6\n4 3\n65535\n" + std::string(4 * 3 * 3 * 2, '\x40'));
    // The name has 244 bytes. A temporary name of the form .out.1.tolvar-PID-0.png adds 11 bytes
    // and the process id to the output's name, which here gives more than 255, so a successful run
    // shows that such long names are handled too.
    const std::string longName = at(std::string(240, 'o') + ".ppm");  // within a name's 255 bytes
    e2e::writeFile(at("huge.png"), pngClaiming(60000, 60000));
    // Frame 1 is a good picture of one pixel, and frame 2 claims 20000 x 20000 = 400000000 pixels,
    // over the limit. The refusal must name the frame that is at fault.
    writeRgbaPng(at("tall.1.png"), 1, 1, {1, 2, 3, 255});
    e2e::writeFile(at("tall.2.png"), pngClaiming(20000, 20000));
    e2e::writeFile(at("empty.grade"), "");
    e2e::writeFile(at("50%dark.ppm"), ppm(4, 3));
    // `message` is a part of the output and not all of it. Status 0 marks input that is accepted,
    // in several cases with a warning. The limits are tried close to their edge: --max-pixels 11
    // meets a picture of 4 x 3 = 12 pixels.
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {in + " " + at("look.png") + " --grade " + at("look.png"), 2,
         "OUT would overwrite the grade file: " + at("look.png") + " is the file " + at("look.png")},
        {in + " " + at("look.cube") + " --look " + at("look.cube"), 2, "OUT would overwrite a Cube file: "},
        {at("huge.png") + " " + out, 2,
         "huge.png: its header says 60000 x 60000 pixels, more than the 268435456 a picture may have (--max-pixels"},
        {at("tall.%d.png") + " " + at("o.%d.png") + " --frames 1-2", 2, "tall.2.png: its header says 20000 x 20000 pixels"},
        {in + " " + out + " --max-pixels 11", 2, "its header says 4 x 3 pixels, more than the 11"},
        {in + " " + out + " --input-lut /dev/zero", 2, "cannot read the LUT file /dev/zero: it is a device, not a file"},
        {in + " " + out + " --input-lut " + at("pipe.cube"), 2, "pipe.cube: it is a named pipe, not a file"},
        {in + " " + out + " --input-lut ''", 2, "--input-lut needs the name of a Cube file"},
        {in + " " + longName, 0, "tolvar render: 1 frame"},
        {at("mixed.%d.ppm") + " " + at("mixed-out.%d.png") + " --frames 1-2", 0, "8-bit and 16-bit frames"},
        {in + " " + out + " --set 'Input LUT=1.5'", 0, "warning: Input LUT=1.5 (LUT 2) names no LUT file"},
        {in + " " + out + " --set Exposure=50", 2, "\"Exposure=50\" (--set): the value must lie in "},
        {in + " " + out + " --set 'Basic Saturation=-100'", 2, "the value must lie in 0.."},
        {in + " " + out + " --set Contrast=500", 2, "the value must lie in "},
        {in + " " + out + " --set Exposure=1e-320", 0, "tolvar render: 1 frame"},
        {in + " " + out + " --grade " + at("folder"), 2, "folder is not a regular file"},
        {in + " " + out + " --grade " + at("binary.grade"), 2, "binary.grade:1: not text"},
        {in + " " + out + " --set Look=5", 0, "warning: Look=5 names no LUT file"},
        {in + " " + out + " --set Look=7", 0,
         "warning: Look=7: " + at("luts/7.lut") +
             " is not a Cube LUT the effect reads: line 1: LUT_3D_SIZE is not a whole table size"},
        {at("cut.jpg") + " " + out, 2, "cannot read " + at("cut.jpg")},
        {at("wide.%d.ppm") + " " + at("o.%d.ppm") + " --frames 1-2", 2, "unlike the frames before it (4x3)"},
        {in + " " + at("nowhere/out.png"), 2, "out.png: No such file or directory"},
        {at("folder") + " " + out, 2, "folder: it is a folder"},
        {in + " " + at("folder"), 2, "folder: it is a folder"},
        {in + " " + out + " --look " + at("header.cube"), 2,
         "header.cube is not a Cube LUT the effect reads: line 1: LUT_3D_SIZE is not a whole table size"},
        {in + " " + out + " --frames 1", 2, "--frames needs IN and OUT patterns"},
        {in + " " + at("out.term"), 2, "out.term: tolvar writes no term files (not a picture file format)"},
        {in + " " + at("out.null"), 2, "out.null: tolvar writes no null files"},
        {in + " " + at("out.zfile"), 2, "out.zfile: tolvar writes no zfile files"},
        {in + " " + out + " --set Exposure=1e39", 2, "\"Exposure=1e39\" (--set): the value must lie in -5..5"},
        {in + " " + out + " --set 'Key Mask=-1e400'", 2, "the choice must be a whole number from 1 to 3"},
        {in + " " + out + " --grade " + at("empty.grade"), 0,
         "tolvar render: warning: the grade file " + at("empty.grade") + " sets no control\n"},
        {at("50%dark.ppm") + " " + out, 2,
         "\"" + at("50%dark.ppm") + "\" holds one and \"" + out + "\" none (a percent sign itself is written %%)"},
        {in + " " + at("50%off.ppm"), 2, "and no other % field; a percent sign itself is written %%"},
        {at("50%%dark.ppm") + " " + out, 0, "tolvar render: 1 frame"},
    };
    for (const auto& c : cases) {
        const e2e::CliRun run = e2e::runTolvar("render " + c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
        // Only refused runs are held to one line and no output, since an accepted one may print a
        // warning and a summary.
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(out)) << c.arguments;
            // One line of its own: nothing a library printed leaks around it.
            EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << c.arguments << "\n" << run.output;
        }
        // Removed after each case, so that the next one's check for a missing output speaks of its
        // own run and not of an earlier success.
        fs::remove(out);
    }
    // The first two cases gave these files as OUT while also reading them, so their text must be
    // what was written at the start.
    EXPECT_EQ(fileText(at("look.png")), "Exposure=1\n");
    EXPECT_EQ(fileText(at("look.cube")), "LUT_1D_SIZE 2\n0 0 0\n1 1 1\n");
    EXPECT_TRUE(namesIn(temporary).empty());

    // The page's picture is held to the same limit, which --max-pixels changes for tolvar grade as well.
    const e2e::CliRun page = e2e::runTolvar("grade --no-browser --max-pixels 11 " + in);
    EXPECT_EQ(page.status, 2) << page.output;
    EXPECT_NE(page.output.find("its header says 4 x 3 pixels, more than the 11"), std::string::npos) << page.output;

    // The other commands, and the environment, answer as plainly.
    const std::string tolvar = TOLVAR_CLI_PATH;
    // These are whole shell lines for runCommand, because the first has to set a variable in front
    // of the tool's path.
    const struct {
        std::string command;
        std::string message;
    } commands[] = {
        {"TMPDIR=" + at("missing") + " " + tolvar + " render " + in + " " + out,
         "TMPDIR names " + at("missing") + ", which is no folder that exists"},
        {tolvar + " controls a b", "one FILTER at most, and \"b\" is a second"},
        {tolvar + " live --key -1", "the instance key must lie in 0..1000000000"},
        {tolvar + " live --key 5 --snapshot -1", "the snapshot number must be 1 or more, not -1"},
        {tolvar + " live --key 5 --reference 0", "the reference number must be 1 or more, not 0"},
        {tolvar + " compare --keys 5 --reference -1", "the reference number must be 1 or more, not -1"},
    };
    for (const auto& c : commands) {
        const e2e::CliRun run = e2e::runCommand(c.command);
        EXPECT_EQ(run.status, 2) << c.command << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.command << "\n" << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << c.command << "\n" << run.output;
        EXPECT_FALSE(fs::exists(out)) << c.command;
    }
    EXPECT_TRUE(namesIn(temporary).empty());
}

// A run of # marks stands for the frame number padded with zeros to that many digits: #### makes 5
// into 0005, ## makes it 05 and # leaves 5. %d does not pad. IN and OUT may each use a notation of
// their own.
TEST_F(CliSafety, OneFrameAndHashPatterns) {
    for (int frame : {4, 5}) e2e::writeFile(at("shot." + std::to_string(frame) + ".ppm"), ppm(4, 3));
    e2e::writeFile(at("shot.0005.ppm"), ppm(4, 3));
    // Only shot.0005.ppm fits the input pattern, although shot.4.ppm and shot.5.ppm lie beside it.
    // --frames with a single number renders one frame.
    const e2e::CliRun one = e2e::runTolvar("render " + at("shot.####.ppm") + " " + at("out.#.ppm") + " --frames 5");
    ASSERT_EQ(one.status, 0) << one.output;
    EXPECT_NE(one.output.find("1 frame,"), std::string::npos) << one.output;
    // The output equals the input byte for byte, header included, as no control is set.
    EXPECT_EQ(fileText(at("out.5.ppm")), ppm(4, 3));
    EXPECT_FALSE(fs::exists(at("out.4.ppm")));
    const e2e::CliRun two = e2e::runTolvar("render " + at("shot.%d.ppm") + " " + at("next.##.ppm") + " --frames 4-5");
    ASSERT_EQ(two.status, 0) << two.output;
    EXPECT_NE(two.output.find("2 frames,"), std::string::npos) << two.output;
    EXPECT_NE(two.output.find("fps"), std::string::npos) << two.output;
    EXPECT_TRUE(fs::exists(at("next.04.ppm")) && fs::exists(at("next.05.ppm")));
}

TEST_F(CliSafety, AFullDiskLosesNothing) {
    const SmallDisk disk(folder / "small");
    if (!disk.usable()) GTEST_SKIP() << "neither a tmpfs can be mounted here nor prlimit found to limit file sizes";
    const std::string small = disk.folder.string();
    // 400 x 400 x 3 = 480000 bytes of noise, more than seven times the 64 KiB available, so the
    // write fails part-way even in a format that compresses. The inputs lie outside the small
    // folder and take nothing from its space.
    e2e::writeFile(at("noise.ppm"), noisePpm(400, 400));
    e2e::writeFile(at("noise200.ppm"), noisePpm(200, 200));  // ICO holds at most 256 x 256
    e2e::writeFile(at("flat.ppm"), ppm(64, 64));  // JPEG 2000 writes nothing smaller
    // A sequence whose last frame no longer fits: its first frames are one grey, which packs small.
    for (int frame : {1, 2})
        e2e::writeFile(at("shot." + std::to_string(frame) + ".ppm"), "P6\n400 400\n255\n" + std::string(400 * 400 * 3, '\x80'));
    e2e::writeFile(at("shot.3.ppm"), noisePpm(400, 400));
    ASSERT_EQ(e2e::runTolvar("render -q " + at("noise.ppm") + " " + at("half.exr")).status, 0);
    // Every picture file format the tool writes; the writers that open their files themselves (SGI, FITS, HEIF,
    // ICO, RLA) leave, on a full disk, a file of full length with holes that reads back whole.
    const struct {
        std::string in, out;  // OUT inside the small folder; an older file of that name is there first
        std::string frames;
    } cases[] = {
        {"noise.ppm", "out.png", ""},  {"noise.ppm", "out.bmp", ""},  {"noise.ppm", "out.tga", ""},
        {"noise.ppm", "out.jpg", ""},  {"noise.ppm", "out.tif", ""},  {"noise.ppm", "out.exr", ""},
        {"noise.ppm", "out.ppm", ""},  {"noise.ppm", "out.sgi", ""},  {"noise.ppm", "out.rgb", ""},
        {"half.exr", "out.sgi", ""},   {"noise.ppm", "out.fits", ""}, {"noise.ppm", "out.heic", ""},
        {"noise.ppm", "out.avif", ""}, {"noise.ppm", "out.dpx", ""},  {"noise.ppm", "out.gif", ""},
        {"noise.ppm", "out.hdr", ""},  {"noise200.ppm", "out.ico", ""},  {"noise.ppm", "out.iff", ""},
        {"noise.ppm", "out.jp2", ""},  {"noise.ppm", "out.rla", ""},  {"noise.ppm", "out.webp", ""},
        {"shot.%d.ppm", "out.%d.png", "1-3"},
    };
    for (const auto& c : cases) {
        for (const auto& entry : fs::directory_iterator(small)) fs::remove_all(entry.path());
        // For a sequence the older file is the first frame's output, since the pattern itself is
        // not a file name.
        const std::string older = c.frames.empty() ? c.out : "out.1.png";
        // The older file is written by the tool without the prefix, from a picture of 64 x 64, so
        // that it fits. What follows must leave exactly these bytes in place.
        ASSERT_EQ(e2e::runTolvar("render -q " + at("flat.ppm") + " " + small + "/" + older).status, 0) << older;
        const std::string before = fileText(small + "/" + older);
        const std::string arguments = "render " + at(c.in) + " " + small + "/" + c.out +
                                      (c.frames.empty() ? "" : " --frames " + c.frames);
        // The prefix goes on this run alone. The limit therefore affects the tool's process and
        // neither the test's own writes nor the render that made the older file.
        const e2e::CliRun run = e2e::runCommand(disk.prefix + TOLVAR_CLI_PATH + " " + arguments);
        EXPECT_EQ(run.status, 2) << c.out << "\n" << run.output;
        // Asks that the message be at the very start of the output, so no line printed by a format
        // library may precede it; the count of line breaks below rules out one after it.
        EXPECT_EQ(run.output.rfind("tolvar render: cannot write " + small + "/", 0), 0u) << c.out << "\n" << run.output;
        EXPECT_NE(run.output.find(": " + disk.reason + "\n"), std::string::npos) << c.out << "\n" << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << c.out << "\n" << run.output;
        EXPECT_EQ(fileText(small + "/" + older), before) << c.out << ": the older file was replaced";
        // The older file must be the only name left, which also excludes the half-written
        // temporary file and, for the sequence, the two frames that did fit.
        EXPECT_EQ(namesIn(small), std::vector<std::string>{older}) << c.out;
        EXPECT_TRUE(namesIn(temporary).empty()) << c.out;
    }
    if (!disk.mounted) return;  // the files below are small: only a full disk refuses them
    for (const auto& entry : fs::directory_iterator(small)) fs::remove_all(entry.path());
    e2e::writeFile(small + "/look.grade", "Exposure=1\n");
    e2e::writeFile(small + "/panel.png", "older");
    e2e::writeFile(small + "/panel.sgi", "older");
    // Must come after the three files are written, as nothing more fits afterwards. These outputs
    // are a few bytes or a small picture, too small to fill the disk by themselves.
    disk.fill();
    const struct {
        std::string arguments, file;
    } small_files[] = {
        {"pick 'Key Set Color' 255,10,20,30 --grade-out " + small + "/look.grade", "look.grade"},
        {"panel " + small + "/panel.png --width 100", "panel.png"},
        {"panel " + small + "/panel.sgi --width 100", "panel.sgi"},
    };
    for (const auto& c : small_files) {
        const std::string before = fileText(small + "/" + c.file);
        const e2e::CliRun run = e2e::runTolvar(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find("cannot write " + small + "/" + c.file + ": " + disk.reason), std::string::npos)
            << run.output;
        // The old text is still there, so the tool cannot have emptied the file before it knew
        // that the new contents could be written.
        EXPECT_EQ(fileText(small + "/" + c.file), before) << c.arguments;
        EXPECT_EQ(namesIn(small), (std::vector<std::string>{"filler", "look.grade", "panel.png", "panel.sgi"}))
            << c.arguments;
        EXPECT_TRUE(namesIn(temporary).empty()) << c.arguments;
    }
}

TEST_F(CliSafety, AStoppedPanelLeavesNoPrivateFolder) {
    // Enough gestures that the command is still at work when the signal comes.
    std::vector<std::string> arguments = {"panel", at("panel.png"), "--width", "100"};
    for (int i = 0; i < 20000; ++i) arguments.insert(arguments.end(), {"--drag", "50,60:52,62"});
    e2e::testHome();
    // Each signal gets a run of its own, and after each one both folders must be empty again. The
    // next round relies on that: it takes the first name in the temporary folder as the sign that
    // its own child is at work.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t child = startTolvar(arguments);
        ASSERT_GE(child, 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (namesIn(temporary).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_FALSE(namesIn(temporary).empty()) << "the panel made no private folder";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the effect at work
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The status must name the same signal that was sent, so cleaning up may not turn SIGTERM
        // or SIGHUP into a plain exit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ": " << status;
        EXPECT_TRUE(namesIn(temporary).empty()) << signal;
        EXPECT_TRUE(namesIn(folder).empty()) << signal;
    }
}

// Each file is tiny or has few pixels, but its header claims sizes that would need huge buffers.
// The refusal has to come from the header alone. A tile of 65520 x 65520 one-byte pixels, for
// instance, would take about 4.3 GB for a picture of 16 x 16.
TEST_F(CliSafety, HeaderFieldsThatSizeMemoryAreCheckedBeforeReading) {
    e2e::writeFile(at("screen.gif"), gifScreen(65535, 65535));
    e2e::writeFile(at("tiles.tif"), tiff(16, 16, 65520, 1, 8));
    e2e::writeFile(at("tiles.exr"), exrTiled(16384));
    // 16384 x 16384 is 268435456, so the size check lets it through and the failure comes from
    // reading the pixels, with a message of another kind.
    e2e::writeFile(at("damaged.png"), pngClaiming(16384, 16384));  // exactly the limit, and no pixels
    const struct {
        std::string in;
        std::string message;
    } cases[] = {
        {"screen.gif", "screen.gif: its header says 65535 x 65535 pixels, more than the 268435456"},
        {"tiles.tif", "tiles.tif: its header says tiles of 65520 x 65520 pixels, larger than its 16 x 16 picture"},
        {"tiles.exr", "tiles.exr: its header says tiles of 16384 x 16384 pixels, larger than its 16 x 16 picture"},
        {"damaged.png", "cannot read " + at("damaged.png") + ": "},
    };
    for (const auto& c : cases) {
        const e2e::CliRun run = e2e::runTolvar("render " + at(c.in) + " " + at("out.png"));
        EXPECT_EQ(run.status, 2) << c.in << "\n" << run.output;
        // The last line is the tool's own (libpng prints a line of its own before it on a damaged file).
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.in << "\n" << run.output;
        // Finds the start of the last line: searching back from size - 2 skips the line break that
        // ends the output. If there is only one line, rfind gives npos and npos + 1 is 0, the
        // start of the text, so both cases use the same comparison.
        EXPECT_EQ(run.output.find("tolvar render: cannot read "), run.output.rfind('\n', run.output.size() - 2) + 1)
            << c.in << "\n" << run.output;
        EXPECT_FALSE(fs::exists(at("out.png"))) << c.in;
    }

    // Inside the limit, a wide picture's strip of 32 rows asks for gigabytes of address space as it is read: with
    // the address space limited (prlimit; not under the address sanitizer, which reserves terabytes of it),
    // the allocation that fails is reported as such.
#if !defined(__SANITIZE_ADDRESS__)
    if (tolvartool::findProgram("prlimit")) {
        // One row is 10000000 x 3 x 2 bytes = 60 MB, so a buffer for a strip of 32 rows takes 1.92
        // GB, although the picture has a single row and far fewer pixels than the limit.
        e2e::writeFile(at("wide.tif"), tiff(10000000, 1, 0, 3, 16));
        const e2e::CliRun run = e2e::runCommand("prlimit --as=3000000000 " + std::string(TOLVAR_CLI_PATH) + " render " +
                                                at("wide.tif") + " " + at("out.png"));
        EXPECT_EQ(run.status, 2) << run.output;
        // Compared as a whole and not searched, so the tool's message must be the only thing
        // printed.
        EXPECT_EQ(run.output, "tolvar render: cannot read " + at("wide.tif") +
                                  ": not enough memory for its 10000000 x 1 pixels\n");
        EXPECT_FALSE(fs::exists(at("out.png")));
    }
#endif
    EXPECT_TRUE(namesIn(temporary).empty());
}

TEST_F(CliSafety, WhatAPictureHoldsBesideItsColourIsHandedOn) {
    // An EXR whose data window starts at (100, 50) inside a 200 x 100 display window, with a depth channel.
    const ExrWindows windows{{100, 50, 115, 65}, {0, 0, 199, 99}};
    // 0x3800 is 0.5 as a half float. The 16 x 16 data window lies off the origin, so a tool that
    // moved the picture to (0, 0) or grew it to the display window would change the attributes
    // compared below.
    e2e::writeFile(at("depth.exr"), exrScanlines({"B", "G", "R", "Z"}, windows, 0x3800));  // every sample 0.5
    const e2e::CliRun graded = e2e::runTolvar("render -q " + at("depth.exr") + " " + at("graded.exr") + " --set Exposure=1");
    ASSERT_EQ(graded.status, 0) << graded.output;
    const std::string in = fileText(at("depth.exr")), out = fileText(at("graded.exr"));
    // The raw bytes of the two attributes are compared; there is no need to decode them, as both
    // files store a window in the same 16-byte form.
    EXPECT_EQ(exrAttributeOf(out, "dataWindow"), exrAttributeOf(in, "dataWindow"));
    EXPECT_EQ(exrAttributeOf(out, "displayWindow"), exrAttributeOf(in, "displayWindow"));
    const std::string channels = exrAttributeOf(out, "channels");
    // The zero byte that ends a name in the channel list is part of what is searched for, so a
    // longer name that merely begins with the letter does not count.
    for (const char* name : {"B", "G", "R", "Z"})
        EXPECT_NE(channels.find(std::string(name) + '\0'), std::string::npos) << name << " is missing";
    EXPECT_EQ(channels.find(std::string("A\0", 2)), std::string::npos) << "Z came out as alpha";

    // A layered EXR is refused rather than rendered without its other layers.
    e2e::writeFile(at("layers.exr"), exrTwoParts());
    const e2e::CliRun layered = e2e::runTolvar("render " + at("layers.exr") + " " + at("flat.exr"));
    EXPECT_EQ(layered.status, 2) << layered.output;
    EXPECT_NE(layered.output.find("layers.exr: it holds several parts (layers), and only one could be written back"),
              std::string::npos)
        << layered.output;
    EXPECT_FALSE(fs::exists(at("flat.exr")));

    // A JPEG turned by its Exif orientation (6: a quarter turn clockwise) keeps it.
    e2e::writeFile(at("in.ppm"), ppm(16, 8));
    ASSERT_EQ(e2e::runTolvar("render -q " + at("in.ppm") + " " + at("plain.jpg")).status, 0);
    // One directory entry: tag 0x0112, type 3 (16-bit), count 1 and the value 6 in the first two
    // bytes of a 4-byte field. The last two bytes are filler.
    const std::string orientationTag("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12);  // big-endian Exif
    // An Exif block is "Exif" with two zero bytes and then a small TIFF file: the byte order, its
    // magic number, the offset 8 of the directory and a count of one entry. Four zero bytes after
    // the entry say that no directory follows.
    const std::string exif = "Exif" + std::string(2, '\0') + "MM" + std::string("\x00\x2a\x00\x00\x00\x08\x00\x01", 8) +
                             orientationTag + std::string(4, '\0');
    const std::string plain = fileText(at("plain.jpg"));
    // The segment goes in right behind the two bytes that open a JPEG. Its length field counts
    // itself but not the marker: 32 bytes of Exif make 34, stored as 00 22.
    e2e::writeFile(at("turned.jpg"), plain.substr(0, 2) + "\xff\xe1" + static_cast<char>((exif.size() + 2) >> 8) +
                                         static_cast<char>((exif.size() + 2) & 0xff) + exif + plain.substr(2));
    for (const char* name : {"out.jpg", "out.tif"}) {
        const e2e::CliRun run = e2e::runTolvar("render -q " + at("turned.jpg") + " " + at(name));
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string written = fileText(at(name));
        // The filler is cut off before the search. The writer may choose either byte order, so the
        // entry is looked for in both, the second being the same ten bytes with each number turned
        // round.
        EXPECT_TRUE(written.find(orientationTag.substr(0, 10)) != std::string::npos ||
                    written.find(std::string("\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00", 10)) != std::string::npos)
            << name << " lost the orientation";
    }
}

namespace {

// Waits (a minute at most) until `ready` holds.
bool waitUntil(const std::function<bool()>& ready) {
    // The condition is asked again after the loop, so a last-moment success counts. That also
    // means `ready` is called once more after it has held, and it should describe a state that
    // lasts beyond a single look.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return ready();
}

// A process id that no process has: a child that has ended and been reaped.
pid_t goneProcess() {
    using tolvartool::Destination;
    // Waiting reaps the child, and only then is its number free; until that a zombie would still
    // own it and the tool could take the process for a live one.
    const pid_t child = tolvartool::startProgram({{"true"}, Destination::discarded(), Destination::discarded()}).pid;
    tolvartool::waitForProgram(child);
    return child;
}

}  // namespace

TEST_F(CliSafety, AStoppedFaceSearchEndsAtOnceAndLeavesNothing) {
    // A large picture keeps the face finder searching for a while after it takes the request.
    std::vector<uint8_t> rgba(4000 * 3000 * 4);
    // Every fourth byte is alpha and set to 255, the others repeat the pattern of ppm(). The
    // buffer has 4000 x 3000 x 4 = 48000000 bytes.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * 37) % 256);
    writeRgbaPng(at("large.png"), 4000, 3000, rgba);
    const pid_t child = startTolvar({"faces", at("large.png")});
    // The tool creates and deletes entries while this walks the folder, so the walk uses error
    // codes; the throwing form would end the test when a folder vanishes under it. A walk that
    // breaks off counts as no request found.
    const auto requestWaiting = [&] {
        std::error_code error;
        for (fs::recursive_directory_iterator it(temporary, error), end; !error && it != end; it.increment(error))
            if (it->path().filename() == "face-request.txt") return true;
        return false;
    };
    // The finder claims the request as its search starts: the signal comes while it searches.
    ASSERT_TRUE(waitUntil(requestWaiting)) << "faces asked for no faces";
    // The two waits must come in this order. The request's absence means that it was taken only
    // after it has been seen; before that, it would just mean that it had not been written yet.
    ASSERT_TRUE(waitUntil([&] { return !requestWaiting(); })) << "the finder never took the request";
    ::kill(child, SIGINT);
    // Five seconds, far less than the other waits allow: a finder that carried on to the end of a
    // long search would be killed by endOf and reported as -1.
    const int status = endOf(child, std::chrono::seconds(5));  // a guard against a run that never ends
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(namesIn(temporary).empty());
}

// The tool is expected to die by SIGPIPE as ordinary command line programs do, and to clean up
// before it does.
TEST_F(CliSafety, AClosedPipeEndsTheCommandWithNothingLeft) {
    e2e::writeFile(at("in.ppm"), ppm(4, 3));
    const struct {
        std::vector<std::string> arguments;
        bool onOutput;  // the pipe is standard output; else standard error
    } cases[] = {
        {{"render", at("in.ppm"), at("out.png"), "--set", "Input LUT=9"}, false},  // a warning, then the summary
        {{"pick", "Key Set Color", "255,10,20,30"}, true},
    };
    for (const auto& c : cases) {
        // The reading end is closed before the tool starts, so there is no moment in which a write
        // could still succeed.
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);  // nobody reads: the first line written meets a closed pipe
        const pid_t child = c.onOutput ? startTolvar(c.arguments, ends[1]) : startTolvar(c.arguments, -1, ends[1]);
        ::close(ends[1]);
        const int status = endOf(child, std::chrono::seconds(60));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << c.arguments[0] << ": " << status;
        EXPECT_TRUE(namesIn(temporary).empty()) << c.arguments[0];
        // in.ppm alone may remain. For the render this means that neither out.png nor a temporary
        // file beside it is there, although the write that failed was only to standard error.
        EXPECT_EQ(namesIn(folder), std::vector<std::string>{"in.ppm"}) << c.arguments[0];
    }
}

// SIGKILL cannot be caught, so the killed run has no chance to clean up. The next run has to
// recognise such leftovers by the process id in their names and must not touch anything else.
TEST_F(CliSafety, WhatAKilledRunLeftIsRemovedByTheNextRun) {
    constexpr int kFrames = 100;
    for (int i = 1; i <= kFrames; ++i) e2e::writeFile(at("shot." + std::to_string(i) + ".ppm"), ppm(160, 120));
    const std::vector<std::string> render = {"render", at("shot.%d.ppm"), at("out.%d.png"), "--frames", "1-100", "-q"};
    const pid_t killed = startTolvar(render);
    // A temporary output has to exist before the kill, or the test would have nothing for the next
    // run to remove.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& name : namesIn(folder))
            if (name.rfind(".out.", 0) == 0) return true;
        return false;
    }));
    ::kill(killed, SIGKILL);
    ::waitpid(killed, nullptr, 0);
    // Picks the names that hold both the tool's mark and the killed process's id, so the checks do
    // not depend on the rest of the name.
    const auto leftovers = [&](const fs::path& where) {
        std::vector<std::string> names;
        for (const auto& name : namesIn(where))
            if (name.find("tolvar-") != std::string::npos && name.find(std::to_string(killed)) != std::string::npos)
                names.push_back(name);
        return names;
    };
    // Shows that leftovers exist to begin with; otherwise the later checks for none would hold
    // without any cleaning.
    ASSERT_FALSE(leftovers(folder).empty()) << "the killed run left no temporary file with its process id";
    ASSERT_FALSE(leftovers(temporary).empty()) << "the killed run left no private folder with its process id";

    // Beside them, what must stay: a live run's (this test's process), a killed run's of another output name,
    // and the user's own files and folders of names like ours.
    const std::string gone = std::to_string(goneProcess()), live = std::to_string(::getpid());
    // Each name differs in one point from what may be removed: the process is alive, the output is
    // called other and not out, the part after the id is no number, or the leading dot is missing.
    const std::vector<std::string> kept = {".out.1.tolvar-" + live + "-0.png", ".other.tolvar-" + gone + "-0.png",
                                           ".out.2.tolvar-" + gone + "-x.png", "out.3.tolvar-" + gone + "-0.png"};
    for (const auto& name : kept) e2e::writeFile(at(name), "kept");
    // The counterpart of the kept names: a gone process, this output pattern and a proper number.
    // It must disappear although a different process than the killed one is named.
    e2e::writeFile(at(".out.4.tolvar-" + gone + "-7.png"), "a gone run's");
    // Folders that must stay, for a live process, for a name with no process id and for a name
    // that differs in one capital letter. The tolvar-luts folder made below has a gone process's
    // id and must go, with the folder inside it.
    const std::vector<std::string> keptFolders = {"tolvar-render-" + live + "-abcDEF", "tolvar-render-abcDEF",
                                                  "tolvar-Render-" + gone + "-abcDEF"};
    for (const auto& name : keptFolders) fs::create_directories(temporary / name / "inside");
    fs::create_directories(temporary / ("tolvar-luts-" + gone + "-abcDEF") / "inside");

    const pid_t next = startTolvar(render);
    ASSERT_EQ(endOf(next, std::chrono::seconds(120)), 0);
    EXPECT_TRUE(leftovers(folder).empty());
    EXPECT_TRUE(leftovers(temporary).empty());
    std::vector<std::string> expected = keptFolders;
    std::sort(expected.begin(), expected.end());
    // An exact listing, so it proves both that the kept folders stay and that the new run removed
    // its own private folder.
    EXPECT_EQ(namesIn(temporary), expected);
    for (const auto& name : kept) EXPECT_TRUE(fs::exists(at(name))) << name;
    EXPECT_FALSE(fs::exists(at(".out.4.tolvar-" + gone + "-7.png")));
    for (int i = 1; i <= kFrames; ++i) EXPECT_TRUE(fs::exists(at("out." + std::to_string(i) + ".png"))) << i;
}

TEST_F(CliSafety, AGradeRewrittenDuringARunIsSaid) {
    constexpr int kFrames = 40;
    for (int i = 1; i <= kFrames; ++i) e2e::writeFile(at("shot." + std::to_string(i) + ".ppm"), ppm(320, 240));
    // All the frames are the same picture, so one render with the first grade serves as the
    // reference for all of them.
    const std::string expected = at("expected.ppm");
    ASSERT_EQ(e2e::runTolvar("render -q " + at("shot.1.ppm") + " " + expected + " --set Exposure=1").status, 0);
    e2e::writeFile(at("look.grade"), "Exposure=1\n");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // Standard error goes into the pipe. This process has to close its copy of the writing end
    // once the child is started, or the reading loop below would not see the end of the data.
    const pid_t child = startTolvar({"render", at("shot.%d.ppm"), at("out.%d.ppm"), "--frames", "1-40", "-q", "--grade",
                                     at("look.grade")},
                                    -1, ends[1]);
    ::close(ends[1]);
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& name : namesIn(folder))
            if (name.rfind(".out.", 0) == 0) return true;
        return false;
    }));
    // Written only after the first output is under way, when the grade has already been read.
    // Changed earlier, the file might be read with its new contents and there would be nothing to
    // warn about.
    e2e::writeFile(at("look.grade"), "Exposure=-1\n");
    std::string errors;
    char buffer[4096];
    // Reads until the writing end is closed, which happens when the child ends. Reading comes
    // before waiting, so a child with much to say cannot block on a full pipe while the test waits
    // for it.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    ASSERT_EQ(endOf(child, std::chrono::seconds(120)), 0) << errors;
    // The exact text is asked for, so the warning appears once for the run and not once for each
    // frame.
    EXPECT_EQ(errors, "tolvar render: warning: the grade file " + at("look.grade") +
                          " changed during the run; every frame used the grade as read at the start\n");
    // Every frame has the grade read at the start.
    for (int i = 1; i <= kFrames; ++i)
        EXPECT_EQ(fileText(at("out." + std::to_string(i) + ".ppm")), fileText(expected)) << i;
}

TEST_F(CliSafety, AnInterruptedPanelSaysOnlyThat) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // A width of 2000 at scale 2 makes a large picture, so drawing takes long enough for the
    // signal to arrive while the file is still open.
    const pid_t child = startTolvar({"panel", at("panel.png"), "--width", "2000", "--scale", "2"}, -1, ends[1]);
    ::close(ends[1]);
    // Once the picture's file is open, the bands are being drawn into it.
    ASSERT_TRUE(waitUntil([&] { return !namesIn(folder).empty(); }));
    ::kill(child, SIGINT);
    std::string errors;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<size_t>(n));
    ::close(ends[0]);
    const int status = endOf(child, std::chrono::seconds(60));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    // Equality rules out a second message, such as one about a picture that could not be written,
    // which the interruption might otherwise cause. The text begins with a line break of its own.
    EXPECT_EQ(errors, "\ntolvar panel: interrupted\n");
    EXPECT_TRUE(namesIn(folder).empty());
    EXPECT_TRUE(namesIn(temporary).empty());
}
