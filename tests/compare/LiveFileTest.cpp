/*
 * Tests the text file that carries live control values, from its parsing to its effect on a set of
 * controls. parseLiveText is tried on strings alone; LiveFile::read is tried on real files that
 * writeLive swaps in, and gives back values only when key and time fit. applyLiveValues then puts
 * overrides into ControlValues.
 */
#include "compare/LiveFile.h"
#include "controls/ControlLookup.h"
#include "controls/ControlValues.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tolvar;
namespace fs = std::filesystem;

namespace {

// Equals the stamp in the test files, so a read at kNow sees an age of zero. A double holds this
// whole number exactly.
constexpr double kNow = 1'765'000'000'000.0;

// Reports a failed parse but still returns default values, so the calling test goes on without
// touching an empty optional.
LiveText parsed(const std::string& text) {
    const auto live = parseLiveText(text);
    EXPECT_TRUE(live.has_value()) << text;
    return live.value_or(LiveText{});
}

// Rewrites the file so that it reads as changed (a new inode, since the old file stays open nowhere).
void writeLive(const fs::path& path, const std::string& text) {
    // The new text is written beside the target, so the rename stays within one file system and
    // swaps the whole file in one step.
    const fs::path next = path.string() + ".next";
    testsupport::writeText(next, text);
    fs::rename(next, path);
}

}  // namespace

TEST(LiveFile, ReadsOverridesRequestsAndProbes) {
    const int exposure = findControl("Exposure"), basicOn = findControl("Basic On");
    const LiveText live = parsed(
        "TC1 42 1765000000000\n"
        "Exposure=0.75\n"
        "Basic On=1\n"
        "Snapshot Request=12\n"
        "Look Preview=-3\n"
        "Reference Request=1000000007\n"
        "Probe Exposure=1.5\n"
        "Exposure=0.5\n"
        "Snapshot Request=13\n");
    EXPECT_EQ(live.key, 42);
    EXPECT_EQ(live.stamp, kNow);
    // Overrides keep file order and repeats, so Exposure appears twice and the later 0.5 follows
    // 0.75. For a request the last line wins, here 13.
    EXPECT_EQ(live.values.overrides, (std::vector<LiveOverride>{{exposure, 0.75}, {basicOn, 1}, {exposure, 0.5}}));
    EXPECT_EQ(live.values.snapshotRequest, 13);
    // A negative look number is raised to 0, which differs from the -1 that stands for no look
    // line at all.
    EXPECT_EQ(live.values.lookPreview, 0);
    EXPECT_EQ(live.values.referenceRequest, 1'000'000'007);
    EXPECT_EQ(live.values.probes, (std::vector<LiveOverride>{{exposure, 1.5}}));
}

TEST(LiveFile, IgnoresWhatItDoesNotKnow) {
    const LiveText live = parsed(
        "TC1 42 1765000000000\n"
        "Snapshot=3\n"          // the instance key is not a control to override
        "Probe Snapshot=3\n"
        "Exposure =1\n"         // spaces count in a name
        "Nonsense=1\n"
        "RGB Curve=4\n"         // custom controls are not live values
        "Exposure 1\n"          // no "="
        "\n");
    EXPECT_TRUE(live.values.overrides.empty());
    EXPECT_TRUE(live.values.probes.empty());
    EXPECT_EQ(live.values.lookPreview, -1);
    EXPECT_EQ(live.values.snapshotRequest, 0);

    // The tag, key and stamp must share the first line, the tag is case-sensitive, and a key that
    // is not a number spoils the whole text.
    for (const char* bad : {"", "TC1 42\n", "TC2 42 1\n", "tc1 42 1\n", "TC1 42\n1765000000000\n", "TC1 nan 1\n"})
        EXPECT_FALSE(parseLiveText(bad).has_value()) << bad;

    // A request that is not one whole number within its type is no request, never a wrapped or cut one.
    const std::pair<const char*, int64_t> requests[] = {
        {"7", 7}, {" 7\r", 7}, {"18446744073709551623", 0}, {"7abc", 0}, {"7 8", 0}, {"", 0},
    };
    // 18446744073709551623 is 2^64 + 7, so a parser that wraps would return 7. A leading space and
    // a trailing carriage return are accepted, but other text after the number is not.
    for (const auto& [value, request] : requests) {
        const LiveText withRequest = parsed(std::string("TC1 42 1765000000000\nSnapshot Request=") + value + "\n");
        EXPECT_EQ(withRequest.values.snapshotRequest, request) << value;
    }
}

TEST(LiveFile, CountsForItsKeyWhileFresh) {
    testsupport::TempHome home;
    const fs::path path = home.cache() / "live.txt";
    LiveFile file(path.string());
    EXPECT_TRUE(file.read(42, kNow).overrides.empty());  // no file

    writeLive(path, "TC1 42 1765000000000\nExposure=2\nSnapshot Request=5\n");
    const struct {
        double key, now;
        bool counts;
    } cases[] = {{42, kNow, true},        {42, kNow + 3000, true}, {42, kNow - 3000, true},
                 {42, kNow + 3001, false}, {42, kNow - 3001, false}, {43, kNow, false}, {0, kNow, false}};
    // The file stays the same through these reads, so key and age must be judged on each call, not
    // just when the file is loaded. The window is 3000 to either side of the stamp, with both ends
    // included.
    for (const auto& c : cases) {
        const LiveValues values = file.read(c.key, c.now);
        EXPECT_EQ(values.overrides.size(), c.counts ? 1u : 0u) << c.key << " at " << c.now - kNow;
        EXPECT_EQ(values.snapshotRequest, c.counts ? 5 : 0) << c.key << " at " << c.now - kNow;
        EXPECT_EQ(values.lookPreview, -1);
    }

    // A change on disk is read again; a file that stops parsing leaves nothing behind.
    writeLive(path, "TC1 42 1765000000000\nExposure=2\nExposure=3\n");
    EXPECT_EQ(file.read(42, kNow).overrides.size(), 2u);
    writeLive(path, "garbage");
    EXPECT_TRUE(file.read(42, kNow).overrides.empty());
    // Comparisons with NaN are false, so an age check can go wrong either way; the file must not
    // count.
    writeLive(path, "TC1 42 nan\nExposure=2\n");
    EXPECT_TRUE(file.read(42, kNow).overrides.empty());
}

TEST(LiveFile, AFileOf32767BytesOrMoreIsIgnoredWhole) {
    testsupport::TempHome home;
    const fs::path path = home.cache() / "live.txt";
    LiveFile file(path.string());
    const std::string head = "TC1 42 1765000000000\nExposure=2\n";
    // The filling is one last line of # without an equals sign, so it adds no override and only
    // the size decides the outcome.
    for (const auto& [size, counts] : {std::pair{32766, true}, {32767, false}, {40000, false}}) {
        std::string text = head;
        text.resize(static_cast<size_t>(size), '#');
        writeLive(path, text);
        EXPECT_EQ(file.read(42, kNow).overrides.size(), counts ? 1u : 0u) << size;
    }
}

TEST(LiveFile, OverridesSetSlidersAsGivenAndCheckboxesToOneOrZero) {
    ControlValues values = defaultControlValues();
    const int exposure = findControl("Exposure"), basicOn = findControl("Basic On"), vignetteOn = findControl("Vignette On");
    // 0.3 becomes 1 for a checkbox, as it is not zero. Nothing is checked for ids 0 and 100000:
    // the call only has to return with them in the list.
    applyLiveValues(values, {{exposure, 1.25}, {basicOn, 0.3}, {vignetteOn, 0}, {0, 5}, {100000, 5}});
    EXPECT_EQ(values.at(exposure), 1.25);
    EXPECT_EQ(values.at(basicOn), 1);
    EXPECT_EQ(values.at(vignetteOn), 0);
}
