// The Premiere Pro GPU filter through hostsim's card host and the real module: the entry, the instance's
// checks, and frames rendered in place on the card against the CPU driver's.
#include "hostsim/GpuHost.h"
#include "tests/compare/PngDecoder.h"
#include "tests/e2e/CompanionFiles.h"
#include "tests/e2e/Env.h"
#include "tests/support/EverySectionGrade.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using hostsim::CardFrame;
using hostsim::GpuHost;
using hostsim::Host;
using hostsim::HostApp;
using hostsim::PixelKind;
using hostsim::Rgba;
using hostsim::World;
namespace fs = std::filesystem;

namespace {

// Both codes have the top bit set, so the literals are unsigned and need the cast to the signed
// result type.
constexpr prSuiteError kFail = static_cast<prSuiteError>(0x80000000u);
constexpr prSuiteError kInvalidParameters = static_cast<prSuiteError>(0x80000001u);
// The card against the CPU: relative float tolerance, plus half a 16-bit step for 16-bit frames.
constexpr double kParityTolerance = 2.5e-4;

// The home has to exist before the first host loads the module's settings from it. The tests of
// one process share it, so files left in the cache by one test can be seen by the next.
struct GpuFilter : ::testing::Test {
    void SetUp() override { e2e::testHome(); }
};

using Grade = std::vector<std::pair<std::string, double>>;

// The two iterators form a range only if both calls return the same container, so
// everySectionGrade must go on returning a reference to one object.
const Grade kEverySection(testsupport::everySectionGrade().begin(), testsupport::everySectionGrade().end());
// The second point lies off the diagonal, 0.4 in and 0.6 out, so this curve by itself has to
// change the picture.
const Grade kCurvesOnly = {{"Master Points", 3}, {"Master In 2", 0.4}, {"Master Out 2", 0.6}};

// Red rises across and green rises down, both from 0 to just under 1: at width 37 the last red is
// 36/37. Blue repeats over 11 steps from 0.2 to about 0.75, so neighbouring pixels differ and a
// shifted row or column shows up in a comparison.
World gradientWorld(int width, int height) {
    World world(PixelKind::Bgra32f, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            world.set(x, y, {static_cast<float>(x) / width, static_cast<float>(y) / height,
                             0.2f + 0.6f * static_cast<float>((x * 7 + y * 3) % 11) / 11, 1});
    return world;
}

// The same frame through the effect-interface render of Premiere Pro, on the CPU.
World cpuRender(const World& in, const Grade& grade) {
    // Each call starts a host of its own, so no control keeps a value from an earlier grade.
    Host host(HostApp::Premiere);
    host.start();
    for (const auto& [key, value] : grade) host.setValue(key, value);
    // The render gets a copy, which leaves the caller's frame as it was for later comparisons.
    World input = in;
    World out(PixelKind::Bgra32f, in.width(), in.height());
    EXPECT_EQ(hostsim::render(host, input, out), PF_Err_NONE);
    return out;
}

// The host must be started before it can create the instance. The checks are EXPECT because the
// fatal ASSERT forms cannot be used in a function that returns a value.
GpuHost& startedHost(GpuHost& host) {
    EXPECT_EQ(host.start(), 0);
    EXPECT_EQ(host.createInstance(), 0);
    return host;
}

CardFrame frameOf(GpuHost& host, const World& world, PrPixelFormat format = PrPixelFormat_GPU_BGRA_4444_32f,
                  bool bottomUp = false) {
    // The last argument pads each row by 3 pixels, so that a frame 37 wide has rows of 40. Code
    // that took the width for the row length would then read the wrong pixels.
    CardFrame frame(host.device(), format, world.width(), world.height(), bottomUp, 3);
    frame.load(world);
    return frame;
}

// Within the card's tolerance of the CPU's frame, channel by channel.
void expectNear(const CardFrame& card, const World& cpu, const std::string& label) {
    const bool isHalf = card.format() == PrPixelFormat_GPU_BGRA_4444_16f;
    int faults = 0;
    for (int y = 0; y < cpu.height(); ++y)
        for (int x = 0; x < cpu.width(); ++x) {
            const Rgba c = card.get(x, y), e = cpu.get(x, y);
            const float got[4] = {c.r, c.g, c.b, c.a}, want[4] = {e.r, e.g, e.b, e.a};
            for (int i = 0; i < 4; ++i) {
                // For a 16-bit frame the CPU's value is first rounded to half precision, as the
                // card's stored result is.
                const float expected = isHalf ? static_cast<float>(static_cast<_Float16>(want[i])) : want[i];
                // The tolerance is absolute up to a magnitude of 1 and relative above it: a value
                // of 4 may be off by 4 times as much as a value of 1.
                const double scale = std::max(1.0, std::fabs(static_cast<double>(want[i])));
                // Half floats keep 10 fraction bits, so from 1 to 2 they lie 1/1024 apart and half
                // a step is 1/2048. The small constant covers values near zero, where the spacing
                // no longer shrinks with the value.
                const double halfStep = isHalf ? std::fabs(static_cast<double>(want[i])) / 2048 + 1e-7 : 0.0;
                // The counter is reached only after a mismatch. The first five are reported in
                // detail and the rest are just counted, so a wholly wrong frame does not flood the
                // output.
                if (std::fabs(static_cast<double>(got[i]) - expected) > kParityTolerance * scale + halfStep &&
                    faults++ < 5)
                    ADD_FAILURE() << label << " at " << x << "," << y << " channel " << i << ": card " << got[i]
                                  << ", cpu " << want[i];
            }
        }
    EXPECT_EQ(faults, 0) << label;
}

// The comparison is by bits, with no tolerance, so even 0 and -0 count as different. Use it for
// untouched or identical frames, and expectNear for card against CPU.
bool sameAs(const CardFrame& frame, const World& world) {
    for (int y = 0; y < world.height(); ++y)
        for (int x = 0; x < world.width(); ++x) {
            const Rgba a = frame.get(x, y), b = world.get(x, y);
            if (std::memcmp(&a, &b, sizeof a) != 0) return false;
        }
    return true;
}

// The frame's colours as the 8-bit RGB bytes of a picture file.
template <typename Frame>
std::vector<uint8_t> rgbBytes(const Frame& frame, int width, int height) {
    std::vector<uint8_t> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba c = frame.get(x, y);
            for (float v : {c.r, c.g, c.b}) {
                // Adding a half before the cut to an integer rounds to nearest: 0.5 gives 127.5 +
                // 0.5 = 128. The negated test sends NaN to 0 along with negative values, and
                // anything from 255 up is held at 255 before the cast, which would be undefined
                // for values out of range.
                const float t = v * 255.0f + 0.5f;
                rgb.push_back(!(t > 0) ? 0 : t >= 255 ? 255 : static_cast<uint8_t>(t));
            }
        }
    return rgb;
}

// The log is read afresh on each call, and a missing file gives an empty string, so a search for a
// line then fails the test in the normal way.
std::string gpuLog() {
    std::ifstream file(e2e::cacheDir() / "gpu-log.txt");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(GpuFilter, TheEntryFillsTheTableForFilterZeroOnly) {
    GpuHost host;
    PrGPUFilter table;
    PrGPUFilterInfo info;

    // Shutdown writes nothing.
    std::memset(&table, 0xA5, sizeof table);
    // The fill pattern makes a write visible: any byte that the entry changed to another value no
    // longer reads A5.
    std::memset(&info, 0xA5, sizeof info);
    int32_t index = 0;
    EXPECT_EQ(host.entry(&index, 0, &table, &info), 0);
    for (size_t i = 0; i < sizeof info; ++i) ASSERT_EQ(reinterpret_cast<const uint8_t*>(&info)[i], 0xA5);
    for (size_t i = 0; i < sizeof table; ++i) ASSERT_EQ(reinterpret_cast<const uint8_t*>(&table)[i], 0xA5);

    // Index 0 is accepted as it is, -1 is accepted and turned into 0, and 1 is refused and left
    // unchanged.
    const struct {
        int32_t index, indexAfter;
        prSuiteError result;
    } cases[] = {{0, 0, 0}, {-1, 0, 0}, {1, 1, kInvalidParameters}};
    for (const auto& c : cases) {
        std::memset(&info, 0xA5, sizeof info);
        // The table is cleared for each case, so non-null pointers can only come from this call.
        table = PrGPUFilter{};
        index = c.index;
        EXPECT_EQ(host.entry(&index, 1, &table, &info), c.result) << c.index;
        EXPECT_EQ(index, c.indexAfter) << c.index;
        // The functions are expected even for the refused index, which is why this check stands
        // before the skip.
        EXPECT_TRUE(table.CreateInstance && table.DisposeInstance && table.GetFrameDependencies && table.Precompute &&
                    table.Render)
            << c.index;
        if (c.result != 0) continue;
        EXPECT_EQ(info.outInterfaceVersion, 2u);
        // The bytes were A5 before the call, so zeros here show that the entry cleared the whole
        // match name.
        for (char ch : info.outMatchName) EXPECT_EQ(ch, 0);
    }
    // Without an index there is nothing to read or write back, so the entry has to refuse rather
    // than follow the null pointer.
    EXPECT_EQ(host.entry(nullptr, 1, &table, &info), kInvalidParameters);
}

TEST_F(GpuFilter, AnInstanceKeepsItsObjectUntilDisposedAndProvidesNeitherDependenciesNorPrecompute) {
    GpuHost host;
    startedHost(host);
    EXPECT_TRUE(host.hasFilterObject());
    EXPECT_EQ(host.instance().outIsRealtime, 1);
    EXPECT_NE(gpuLog().find("R3 Tolvar Color: yes: an instance on the graphics card\n"), std::string::npos);
    PrGPUFilter table{};
    PrGPUFilterInfo info{};
    int32_t index = 0;
    // The table is fetched from the entry directly, so that the two functions can be called on the
    // live instance and their results seen.
    host.entry(&index, 1, &table, &info);
    int32_t query = 0;
    EXPECT_EQ(table.GetFrameDependencies(&host.instance(), nullptr, &query, nullptr), static_cast<prSuiteError>(0x80000004u));
    EXPECT_EQ(table.Precompute(&host.instance(), nullptr, 0, nullptr), static_cast<prSuiteError>(0x80000004u));

    EXPECT_EQ(host.dispose(), 0);
    EXPECT_FALSE(host.hasFilterObject());
    // The counts are read after the instance is disposed. One acquire matched by one release for
    // each suite shows that nothing is held twice or left behind.
    for (const char* suite : {kPrSDKGPUDeviceSuite, kPrSDKPPixSuite, kPrSDKVideoSegmentSuite, kPrSDKTransitionSuite}) {
        EXPECT_EQ(host.acquired(suite), 1) << suite;
        EXPECT_EQ(host.released(suite), 1) << suite;
    }
}

TEST_F(GpuFilter, InitializeRefusesADeviceOrHostItCannotServe) {
    {  // a slider delivered as an integer: every such control is counted, the first named with its place
        GpuHost host;
        ASSERT_EQ(host.start(), 0);
        host.deliverAsInteger("Contrast");
        host.deliverAsInteger("Exposure");
        // The log names whichever of the two controls has the lower place, whatever the order in
        // which they were changed above. Places count from 1 and keys() from 0, hence the
        // subtraction on the next line.
        const int first = std::min(host.effectHost().indexOf("Contrast"), host.effectHost().indexOf("Exposure"));
        const std::string name = host.effectHost().keys()[static_cast<size_t>(first - 1)];
        EXPECT_EQ(host.createInstance(), kFail);
        EXPECT_FALSE(host.hasFilterObject());
        const std::string line = "no: 2 controls are not where expected; the first is \"" + name + "\" (place " +
                                 std::to_string(first) + "), which came as type 3\n";
        EXPECT_NE(gpuLog().find(line), std::string::npos) << gpuLog();
    }
    {  // a device that cannot compile the kernels
        GpuHost host(false);
        ASSERT_EQ(host.start(), 0);
        EXPECT_EQ(host.createInstance(), kFail);
        EXPECT_NE(gpuLog().find(": no: the Metal code did not compile on this card\n"), std::string::npos);
    }
    // Each suite is withheld alone on a new host, so one missing suite is enough to fail the
    // creation and no earlier refusal can affect the next.
    for (const char* suite : {kPrSDKGPUDeviceSuite, kPrSDKPPixSuite, kPrSDKVideoSegmentSuite}) {
        GpuHost host;
        ASSERT_EQ(host.start(), 0);
        host.withholdSuite(suite);
        EXPECT_EQ(host.createInstance(), kFail) << suite;
        EXPECT_FALSE(host.hasFilterObject()) << suite;
    }
}

TEST_F(GpuFilter, FramesRenderedOnTheCardMatchTheCpuDriver) {
    const World in = gradientWorld(37, 21);
    const struct {
        const char* label;
        Grade grade;
        PrPixelFormat format;
        bool bottomUp;
    } cases[] = {
        {"every section, 32-bit", kEverySection, PrPixelFormat_GPU_BGRA_4444_32f, false},
        {"every section, 16-bit", kEverySection, PrPixelFormat_GPU_BGRA_4444_16f, false},
        {"RGB curves alone", kCurvesOnly, PrPixelFormat_GPU_BGRA_4444_32f, false},
        // Rows bottom-up: the row length comes from the absolute row bytes.
        {"16-bit, negative row bytes", {{"Exposure", 0.5}, {"Basic Saturation", 130}}, PrPixelFormat_GPU_BGRA_4444_16f,
         true},
    };
    for (const auto& c : cases) {
        GpuHost host;
        startedHost(host);
        for (const auto& [key, value] : c.grade) host.setValue(key, value);
        CardFrame frame = frameOf(host, in, c.format, c.bottomUp);
        // The frame is rendered at clip time 48, a value other than zero, so that controls read at
        // a default time would show in the check of paramTimes.
        ASSERT_EQ(host.render(frame, {48, 1, 1, 1}), 0) << c.label;
        // The filter works in place, so the frame handed back must be the very one that was passed
        // in.
        EXPECT_EQ(host.lastOutFrame, frame.handle()) << c.label;
        EXPECT_TRUE(host.paramTimes.count(48)) << c.label;  // every control read at the clip time
        // If the filter did nothing and the CPU did nothing either, the two would still agree.
        // This check rules that out.
        EXPECT_FALSE(sameAs(frame, in)) << c.label;
        // The CPU renders what the card holds: a 16-bit frame's values are already rounded.
        World held(PixelKind::Bgra32f, in.width(), in.height());
        // Loading a new card frame and storing it back gives the CPU the same rounded input that
        // the card started from. Given the unrounded gradient, the grade could enlarge the
        // difference beyond the tolerance.
        frameOf(host, in, c.format).store(held);
        expectNear(frame, cpuRender(held, c.grade), c.label);
    }
    // The figures follow from the last case: 37 pixels and 3 of padding make 40, at 8 bytes each a
    // row takes 320, negative because the rows run bottom-up, and 21 rows take 6720 bytes.
    EXPECT_NE(gpuLog().find("a frame: 37 x 21, a row is 40 pixels (row bytes -320), 16-bit floats, quality 1, "
                            "downsample 1.000 x 1.000, render size 37 x 21, buffer 6720 bytes\n"),
              std::string::npos)
        << gpuLog();
}

TEST_F(GpuFilter, EffectOnAtZeroLeavesTheFrameUntouched) {
    GpuHost host;
    startedHost(host);
    for (const auto& [key, value] : kEverySection) host.setValue(key, value);
    // The other controls are set to a grade that changes the picture, so only this switch can keep
    // the frame as it was.
    host.setValue("Effect On", 0);
    const World in = gradientWorld(16, 9);
    CardFrame frame = frameOf(host, in);
    ASSERT_EQ(host.render(frame), 0);
    EXPECT_TRUE(sameAs(frame, in));
}

TEST_F(GpuFilter, UnchangedControlsStillPickUpALutFileReplacedOnDisk) {
    const fs::path luts = e2e::testHome() / "Library/Application Support/TolvarColor/LUTs";
    fs::create_directories(luts);
    e2e::writeFile(luts / "7.lut", "LUT_1D_SIZE 2\n0.2 0.2 0.2\n0.8 0.8 0.8\n");
    const World in = gradientWorld(12, 6);
    const Grade grade = {{"Input LUT", 7}};

    GpuHost host;
    startedHost(host);
    host.setValue("Input LUT", 7);
    CardFrame first = frameOf(host, in);
    ASSERT_EQ(host.render(first), 0);
    expectNear(first, cpuRender(in, grade), "first table");

    // The cache looks at the file again once its answer is older than two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // The new table is written under another name and then renamed over the old one, so a reader
    // finds either the old file or the new one, never half a file.
    e2e::writeFile(luts / "7.lut.next", "LUT_1D_SIZE 2\n0.0 0.1 0.0\n1.0 0.6 0.9\n");
    fs::rename(luts / "7.lut.next", luts / "7.lut");
    CardFrame second = frameOf(host, in);
    ASSERT_EQ(host.render(second), 0);
    expectNear(second, cpuRender(in, grade), "replaced table");
    // Both comparisons above would also pass if card and CPU kept the old table. Pixel (6, 3) has
    // green 3/6 = 0.5, which the first table maps to 0.5 and the second to 0.35, well over the
    // 0.05 asked for.
    EXPECT_GT(std::fabs(second.get(6, 3).g - first.get(6, 3).g), 0.05f);
    // The home is shared by the tests of this process, so the table is removed lest a later test
    // find it.
    fs::remove_all(e2e::testHome() / "Library/Application Support");
}

TEST_F(GpuFilter, FramesTheFilterCannotServeFailTheRender) {
    GpuHost host;
    startedHost(host);
    const World in = gradientWorld(8, 4);

    CardFrame eightBit(host.device(), 0x61726762, 8, 4);  // BGRA, 8 bits a channel
    EXPECT_EQ(host.render(eightBit), kFail);
    // The log gives the format in decimal: 1634887522 is the 0x61726762 passed above.
    EXPECT_NE(gpuLog().find("R3 Tolvar Color: no: a frame of a kind not known here (format 1634887522, 8 x 4)\n"),
              std::string::npos)
        << gpuLog();

    CardFrame noMemory = frameOf(host, in);
    noMemory.withoutMemory = true;
    EXPECT_EQ(host.render(noMemory), kFail);

    // An exception inside the render stays inside the module, and the instance renders on afterwards.
    host.setValue("Exposure", 1);
    CardFrame frame = frameOf(host, in);
    host.segmentSuiteThrows = true;
    EXPECT_EQ(host.render(frame), kFail);
    EXPECT_TRUE(sameAs(frame, in));
    // The test does not clear segmentSuiteThrows, so the exception is expected to strike one
    // render only. The failed one must leave the pixels alone, or this retry would grade them
    // twice.
    EXPECT_EQ(host.render(frame), 0);
    EXPECT_FALSE(sameAs(frame, in));
}

// A live.txt or compare.txt left in the shared cache would affect the tests that follow, so both
// go after each test, passed or failed. With the error code a missing file is no failure, as most
// of these tests write just one of them.
struct GpuFilterCompanion : GpuFilter {
    void TearDown() override {
        std::error_code ignored;
        fs::remove(e2e::cacheDir() / "live.txt", ignored);
        fs::remove(e2e::cacheDir() / "compare.txt", ignored);
    }
};

TEST_F(GpuFilterCompanion, LiveOverridesChangeTheFiltersPicture) {
    const World in = gradientWorld(24, 12);
    GpuHost host;
    startedHost(host);
    // The number ties the instance to its companion data: the same 211 is given to writeLive
    // below.
    host.setValue("Snapshot", 211);
    // Both frames are loaded from the same picture before any render, so the live values are the
    // only difference between them.
    CardFrame plain = frameOf(host, in), live = frameOf(host, in);
    ASSERT_EQ(host.render(plain), 0);
    e2e::writeLive(211, "Exposure=1\nBasic On=1\n");
    ASSERT_EQ(host.render(live), 0);
    EXPECT_NE(rgbBytes(live, 24, 12), rgbBytes(plain, 24, 12));

    GpuHost direct;  // the same value set by the host gives the same picture
    startedHost(direct);
    direct.setValue("Exposure", 1);
    CardFrame expected = frameOf(direct, in);
    ASSERT_EQ(direct.render(expected), 0);
    World held(PixelKind::Bgra32f, 24, 12);
    expected.store(held);
    // The match is exact: a live value has to take the same path through the filter as one set by
    // the host.
    EXPECT_TRUE(sameAs(live, held));
}

TEST_F(GpuFilterCompanion, SnapshotsReadTheIncomingFrameAndReferencesTheRenderedOne) {
    const World in = gradientWorld(30, 16);
    const struct {
        const char* label;
        PrPixelFormat format;
        // Each case has its own request numbers, so the files written for the 32-bit frame cannot
        // satisfy the checks of the 16-bit one.
        long long snapshot, reference;
    } cases[] = {{"32-bit", PrPixelFormat_GPU_BGRA_4444_32f, 911, 921},
                 {"16-bit", PrPixelFormat_GPU_BGRA_4444_16f, 912, 922}};
    for (const auto& c : cases) {
        GpuHost host;
        startedHost(host);
        host.setValue("Snapshot", 212);
        host.setValue("Exposure", 0.5);
        CardFrame frame = frameOf(host, in, c.format);
        // The incoming bytes are taken now because the render overwrites the frame in place.
        const std::vector<uint8_t> incoming = rgbBytes(frame, 30, 16);
        e2e::writeLive(212, "Snapshot Request=" + std::to_string(c.snapshot) +
                                "\nReference Request=" + std::to_string(c.reference) + "\n");
        ASSERT_EQ(host.render(frame), 0) << c.label;

        const std::string base = (e2e::cacheDir() / ("snapshot-" + std::to_string(c.snapshot))).string();
        for (const char* part : {"", "-key", "-out"})
            EXPECT_TRUE(testpng::pictureFilesAgree(base + part, 30, 16)) << c.label << part;
        EXPECT_EQ(testpng::decodePng(base + ".png").rgb, incoming) << c.label;
        const auto reference =
            testpng::decodePpm(e2e::cacheDir() / ("reference-" + std::to_string(c.reference) + ".ppm"));
        ASSERT_TRUE(reference.ok) << c.label;
        // After the render the frame holds the graded picture, which the reference must equal. The
        // next check makes sure that the grade changed something, or a reference taken from the
        // incoming frame would pass as well.
        EXPECT_EQ(reference.rgb, rgbBytes(frame, 30, 16)) << c.label;
        EXPECT_NE(reference.rgb, incoming) << c.label;
    }
}

TEST_F(GpuFilterCompanion, TheCardsComparisonViewAgreesWithTheCpus) {
    // A 3 x 2 picture of six colours, so that the sampling of the view shows.
    std::string picture;
    // The length is given because some colours contain zero bytes, at which a plain append would
    // stop.
    for (const char* rgb : {"\xff\x00\x00", "\x00\xff\x00", "\x00\x00\xff", "\xff\xff\x00", "\x20\x80\xc0", "\x10\x10\x10"})
        picture.append(rgb, 3);
    e2e::replaceFile(e2e::cacheDir() / "reference-930.ppm", "P6\n3 2\n255\n" + picture);
    const World in = gradientWorld(41, 23);
    const struct {
        int mode;
        double effectOn;  // with the effect off the view is composed all the same
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {1, 0}};
    for (const auto& c : cases) {
        const std::string label = "mode " + std::to_string(c.mode) + ", effect on " + std::to_string(c.effectOn);
        // The line joins three things: the mode, the 214 that the grade below sets as Snapshot,
        // and the 930 in the name of the reference file.
        e2e::replaceFile(e2e::cacheDir() / "compare.txt", "TC2 " + std::to_string(c.mode) + " 214 930\n");
        const Grade grade = {{"Snapshot", 214}, {"Exposure", 0.5}, {"Effect On", c.effectOn}};
        GpuHost host;
        startedHost(host);
        for (const auto& [key, value] : grade) host.setValue(key, value);
        CardFrame frame = frameOf(host, in);
        ASSERT_EQ(host.render(frame), 0) << label;
        const World cpu = cpuRender(in, grade);
        expectNear(frame, cpu, label);
        // The second render leaves out the Snapshot value, so no comparison view applies to it. If
        // the two were equal, card and CPU would merely have agreed on the plain picture.
        EXPECT_NE(rgbBytes(frame, 41, 23), rgbBytes(cpuRender(in, {{"Exposure", 0.5}, {"Effect On", c.effectOn}}), 41, 23))
            << label;
    }
}
