/*
 * Drives renderOnCard, compareOnCard and the buffer caches on card devices built from the kernel
 * program or from altered copies of it. The devices count library requests and kernel dispatches,
 * so the tests can tell a refusal before any work from a failure on the card, and can check which
 * passes a set of settings leads to. The cache tests use local caches and compare buffer
 * references to tell a hit from a new buffer. Environment variables and the soft buffer pool are
 * shared by the whole process, so variables are set through ScopedEnv and pool entries are
 * filtered by device.
 */
#include "gpu/CardCaches.h"
#include "gpu/CardDispatcher.h"
#include "lut/Lut.h"
#include "tests/gpu/CardFrames.h"
#include "tests/processor/Grades.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tolvar;
using namespace cardframes;

namespace {

// The effect's kernels under another source text, or with one kernel changed.
std::shared_ptr<const card::Program> programWith(const std::function<void(card::Program&)>& change) {
    // The change is made on a copy, because kernelProgram() hands out a program that other devices
    // share.
    auto program = std::make_shared<card::Program>(*kernelProgram());
    change(*program);
    return program;
}

void dropKernel(card::Program& program, const std::string& name) {
    std::erase_if(program.kernels, [&](const card::KernelDefinition& k) { return k.name == name; });
}

// Sets a variable for one scope. The destructor removes it and does not bring back an earlier
// value. Only the pointer to the name is kept, so the name must outlive the scope, as a string
// literal does.
struct ScopedEnv {
    ScopedEnv(const char* name, const char* value) : name(name) { setenv(name, value, 1); }
    ~ScopedEnv() { unsetenv(name); }
    const char* name;
};

// One frame with the given settings through renderOnCard on the card given.
bool renderOn(card::Device& device, card::CommandQueue* queue, const ProcessorSettings& settings, bool wait,
              int width = 16, int height = 8) {
    // Four floats make 16 bytes a pixel, so the default 16x8 frame takes 2048 bytes. The source is
    // never filled, since callers look only at the result, the log and the dispatch counts.
    const size_t bytes = static_cast<size_t>(width) * height * 16;
    const BufferRef source = device.newBuffer(bytes, StorageMode::Shared);
    const BufferRef destination = device.newBuffer(bytes, StorageMode::Shared);
    const CardFrameShape shape{width, height, width, height, width, width, false};
    return renderOnCard(device, queue, settings, source, destination, shape, wait);
}

TEST(KernelsForDevice, ADeviceThatRejectsTheSourceIsAskedOnce) {
    card::Device device({programWith([](card::Program& p) { p.source = "kernel void other() {}"; })});
    const auto queue = device.newCommandQueue();
    const auto settings = testgrades::settingsFor({{"Exposure", 1}});
    const ScopedEnv test("TOLVAR_GPU_TEST", "1");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(renderOn(device, queue.get(), *settings, true));
    // The second render must find the remembered rejection: the device is still asked for a
    // library only once, and nothing more is logged.
    EXPECT_FALSE(renderOn(device, queue.get(), *settings, true));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(device.librariesAsked(), 1u);
    EXPECT_EQ(log.find("Tolvar Color: Metal would not take the kernels: "), 0u) << log;
    // The prefix "Tolvar Color: " is 14 characters long, so the first message matches at 14.
    // Starting the search at 20 skips that one and finds only a second message.
    EXPECT_EQ(log.find("Metal would not take", 20), std::string::npos) << "logged once: " << log;
    EXPECT_EQ(device.dispatches("tcMain"), 0u);
}

TEST(KernelsForDevice, AMissingKernelLeavesNoneAndAMissingCompareOnlyThatOne) {
    // A kernel that rendering may need is required even if the current settings would not use it:
    // without it the whole set is null.
    card::Device noSoft({programWith([](card::Program& p) { dropKernel(p, "tcSoftAcross"); })});
    EXPECT_EQ(kernelsForDevice(noSoft), nullptr);

    card::Device noCompare({programWith([](card::Program& p) { dropKernel(p, "tcCompare"); })});
    const auto kernels = kernelsForDevice(noCompare);
    ASSERT_NE(kernels, nullptr);
    EXPECT_EQ(kernels->compare, nullptr);
    const auto queue = noCompare.newCommandQueue();
    EXPECT_TRUE(renderOn(noCompare, queue.get(), *testgrades::settingsFor({{"Sharpen", 50}}), true));
    const uint8_t rgb[3] = {1, 2, 3};
    // The 256 bytes are enough for a 4x4 float frame, so the missing kernel is what makes the
    // comparison fail.
    const BufferRef frame = noCompare.newBuffer(4 * 4 * 16, StorageMode::Shared);
    EXPECT_FALSE(compareOnCard(noCompare, queue.get(), frame, 4, 4, 4, false, {rgb, 1, 1, 77}, true));
}

TEST(RenderOnCard, SplitFrameRunsTheRefinementBetweenItsTwoPasses) {
    struct Case {
        int denoise, blur;
        uint64_t blurs, edges;
    };
    // Each blur costs four dispatches, two across and two down. The row {1, 1} has one denoise
    // blur and one key blur, so 4 + 4 = 8. The edge step runs once if there is any denoising,
    // however many passes it has, and not for a plain blur.
    const Case cases[] = {
        {3, 0, 12, 1},  // 3 denoise blurs of radius 1, each twice across and down, then the edge step
        {0, 2, 4, 0},
        {1, 1, 8, 1},
        {0, 0, 0, 0},  // nothing to refine: no mask pass
    };
    for (const Case& c : cases) {
        Card card;
        auto settings = testgrades::settingsFor(
            {{"HSL Saturation", 150}, {"Key H Low", 0.9}, {"Key H High", 0.15}, {"Key S On", 0}, {"Key L On", 0}});
        // The key is refined for the HSL stage, so the counts below would mean nothing if that
        // stage were off.
        ASSERT_TRUE(settings->hsl.hsl);
        // The refinement numbers are written straight into the finished settings, so each case
        // controls the pass counts exactly.
        settings->key.keyDenoisePasses = c.denoise;
        settings->key.keyDenoiseEdge = 0.3f;
        settings->key.keyBlurRadius = c.blur;
        ASSERT_TRUE(renderOn(card.device, card.queue.get(), *settings, true));
        EXPECT_EQ(card.device.dispatches("tcBlur"), c.blurs) << c.denoise << " " << c.blur;
        EXPECT_EQ(card.device.dispatches("tcEdge"), c.edges) << c.denoise << " " << c.blur;
        // Without a refinement the key needs no pass of its own: one whole pass.
        EXPECT_EQ(card.device.dispatches("tcMain"), c.denoise > 0 || c.blur > 0 ? 2u : 1u);
        // Nothing here sharpens, so the soft pass must stay out of the count.
        EXPECT_EQ(card.device.dispatches("tcSoftAcross"), 0u);
    }
}

TEST(RenderOnCard, RefusesWhatItCannotRenderBeforeCommitting) {
    Card card;
    const auto settings = testgrades::settingsFor({{"Sharpen", 50}});
    const BufferRef frame = card.device.newBuffer(16 * 8 * 16, StorageMode::Shared);
    // One byte short of the 2048 that a 16x8 float frame needs, which pins the length check to the
    // exact byte.
    const BufferRef shortFrame = card.device.newBuffer(16 * 8 * 16 - 1, StorageMode::Shared);
    // Each case spoils one thing in an otherwise valid call, so a refusal can be put down to that
    // thing alone.
    const struct {
        const char* why;
        BufferRef source, destination;
        CardFrameShape shape;
        card::CommandQueue* queue;
    } cases[] = {
        {"no queue", frame, frame, {16, 8, 16, 8, 16, 16, false}, nullptr},
        {"no source", nullptr, frame, {16, 8, 16, 8, 16, 16, false}, card.queue.get()},
        {"empty width", frame, frame, {0, 8, 16, 8, 16, 16, false}, card.queue.get()},
        {"short source", shortFrame, frame, {16, 8, 16, 8, 16, 16, false}, card.queue.get()},
        {"short destination", frame, shortFrame, {16, 8, 16, 8, 16, 16, false}, card.queue.get()},
        {"pitch below the width", frame, frame, {16, 8, 16, 8, 15, 16, false}, card.queue.get()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(renderOnCard(card.device, c.queue, *settings, c.source, c.destination, c.shape, true)) << c.why;
    // The count covers all the cases together: a single one that got as far as the main kernel
    // would show here.
    EXPECT_EQ(card.device.dispatches("tcMain"), 0u);
}

TEST(RenderOnCard, AWaitedCommandBufferWithAnErrorIsAFailure) {
    // A main kernel that declares a binding the dispatcher never fills: the card fails the command buffer.
    card::Device device({programWith([](card::Program& p) {
        for (auto& k : p.kernels)
            if (k.name == "tcMain") k.bindings.push_back(11);
    })});
    const auto queue = device.newCommandQueue();
    const auto settings = testgrades::settingsFor({{"Exposure", 1}});
    EXPECT_FALSE(renderOn(device, queue.get(), *settings, true));
    EXPECT_TRUE(renderOn(device, queue.get(), *settings, false));  // without waiting, errors are not seen
}

TEST(RenderOnCard, CardTimePrintedOnlyWhenWaited) {
    Card card;
    const auto settings = testgrades::settingsFor({{"Exposure", 1}});
    const ScopedEnv time("TOLVAR_GPU_TIME", "");
    testing::internal::CaptureStderr();
    // Without waiting, the call returns with no card time to report, so nothing may be printed.
    ASSERT_TRUE(renderOn(card.device, card.queue.get(), *settings, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Ending a capture also stops it, so the second render needs a new one.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(renderOn(card.device, card.queue.get(), *settings, true));
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line.find("  (the graphics card's own time: "), 0u) << line;
    EXPECT_NE(line.find(" thousandths of a second)\n"), std::string::npos) << line;
}

TEST(RenderOnCard, InPlaceGivesTheSameFrameAndThePoolEntryComesBack) {
    Card card;
    std::mt19937 random(5);
    const auto settings = testgrades::settingsFor(testgrades::everySection(), 33, 17);
    // Both sides are odd, so code that assumes even or aligned sizes would show up.
    const std::vector<float> picture = randomPicture(33, 17, random);
    const std::vector<float> apart = renderedOnCard(card, *settings, picture, 33, 17, false);

    const BufferRef frame = frameBuffer(card, picture, false);
    // One buffer is both source and destination. The result must match the render with separate
    // buffers bit for bit, so no pass may read a pixel that has already been overwritten.
    ASSERT_TRUE(renderOnCard(card.device, card.queue.get(), *settings, frame, frame, {33, 17, 33, 17, 33, 33, false},
                             true));
    EXPECT_EQ(framePixels(*frame, picture.size(), false), apart);
    // The pool outlives this test and may hold buffers of other devices, so only entries with this
    // device's ID count. After a waited render they must all be idle.
    for (const auto& entry : softBufferPool().entries())
        EXPECT_TRUE(entry.device != card.device.registryID() || !entry.inUse);
}

TEST(LutBufferCache, KeepsEightTablesAndDropsTheLeastRecentlyUsed) {
    card::Device device({kernelProgram()});
    LutBufferCache cache;
    // One table more than the cache keeps.
    std::vector<Lut> luts(9);
    for (Lut& lut : luts) {
        lut.data = {0.0f, 0.5f, 1.0f};
        // All nine tables hold the same floats, so only the serial tells them apart. A cache that
        // compared contents would return one buffer for all of them.
        lut.serial = nextLutSerial();
    }
    // Holding these references keeps evicted buffers alive, so a new buffer cannot turn up at an
    // old address and pass for a hit.
    std::vector<BufferRef> first;
    for (int i = 0; i < 8; ++i) first.push_back(cache.bufferFor(device, luts[i]));
    EXPECT_EQ(cache.bufferFor(device, luts[0]), first[0]);  // a hit: the same buffer, and a new stamp
    // Table 0 was just used again, which leaves table 1 with the oldest stamp. This ninth table
    // therefore pushes out 1 and not 0.
    const BufferRef ninth = cache.bufferFor(device, luts[8]);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(std::memcmp(ninth->contents(), luts[8].data.data(), 12), 0);
    EXPECT_EQ(cache.bufferFor(device, luts[0]), first[0]);
    EXPECT_NE(cache.bufferFor(device, luts[1]), first[1]) << "the least recently used went first";

    card::Device other({kernelProgram()});
    EXPECT_NE(cache.bufferFor(other, luts[0]), first[0]) << "each device has its own copy";
    Lut empty;
    empty.serial = nextLutSerial();
    // A table without data gets no buffer, and callers see null.
    EXPECT_EQ(cache.bufferFor(device, empty), nullptr);
}

TEST(RefBufferCache, KeepsTwoPicturesAndDropsTheOldest) {
    card::Device device({kernelProgram()});
    RefBufferCache cache;
    const uint8_t rgb[6] = {10, 20, 30, 40, 50, 60};
    // The fields are pixels, width, height and serial. The same pixels are used under every
    // serial, so the serial decides what is a hit.
    const BufferRef a = cache.bufferFor(device, {rgb, 2, 1, 1});
    const BufferRef b = cache.bufferFor(device, {rgb, 2, 1, 2});
    ASSERT_NE(a, nullptr);
    // The card's copy has four bytes a pixel, so an alpha of 255 is added after each RGB triple.
    const uint8_t expected[8] = {10, 20, 30, 255, 40, 50, 60, 255};
    EXPECT_EQ(std::memcmp(a->contents(), expected, 8), 0);
    // This hit does not make picture 1 any younger. When picture 3 arrives below, 1 still goes and
    // 2 stays, unlike the table cache, where a use renews the stamp.
    EXPECT_EQ(cache.bufferFor(device, {rgb, 2, 1, 1}), a);
    cache.bufferFor(device, {rgb, 2, 1, 3});
    EXPECT_EQ(cache.bufferFor(device, {rgb, 2, 1, 2}), b) << "the second stays";
    EXPECT_NE(cache.bufferFor(device, {rgb, 2, 1, 1}), a) << "the oldest went";
    // A picture with no width gets no buffer.
    EXPECT_EQ(cache.bufferFor(device, {rgb, 0, 1, 9}), nullptr);
}

TEST(SoftBufferPool, GrowsToTheFramesInFlightAndEvictsOneIdleBufferPerMiss) {
    card::Device device({kernelProgram()});
    SoftBufferPool pool;
    // Lists length and use in the order of the entries, so the checks below also pin which entry
    // left and that new ones go to the end.
    const auto lengths = [&] {
        std::vector<std::pair<size_t, bool>> seen;
        for (const auto& e : pool.entries()) seen.emplace_back(e.length, e.inUse);
        return seen;
    };
    const BufferRef a1 = pool.take(device, 64);
    // The first buffer is still in use, so the same length must give a second one.
    const BufferRef a2 = pool.take(device, 64);
    EXPECT_NE(a1, a2);
    EXPECT_EQ(lengths(), (std::vector<std::pair<size_t, bool>>{{64, true}, {64, true}}));
    pool.giveBack(a1);
    EXPECT_EQ(pool.take(device, 64), a1) << "an idle buffer of the length is taken again";
    pool.giveBack(a1);
    pool.giveBack(a2);
    // No idle buffer has this length. The miss drops one of the two idle 64-byte buffers, not
    // both, and adds the new one.
    const BufferRef b = pool.take(device, 128);
    EXPECT_EQ(lengths(), (std::vector<std::pair<size_t, bool>>{{64, false}, {128, true}}));
    // The returned buffer is ignored, but its entry stays in use. The last idle 64-byte buffer
    // makes way for it.
    pool.take(device, 256);
    EXPECT_EQ(lengths(), (std::vector<std::pair<size_t, bool>>{{128, true}, {256, true}}));
    pool.take(device, 512);  // nothing idle: the pool grows
    EXPECT_EQ(lengths().size(), 3u);
    card::Device other({kernelProgram()});
    // The 128-byte buffer is now idle and has the right length, so only the different device can
    // stop it from being reused.
    pool.giveBack(b);
    EXPECT_NE(pool.take(other, 128), b) << "buffers stay with their device";
}

}  // namespace
