// tolvar render --chunk and tolvar farm: chunks of a range, their resumption, and whole jobs on a Slurm cluster
// of one node started by the test itself.
#include "cli/Chunks.h"
#include "tests/e2e/Cli.h"
#include "tests/support/EverySectionGrade.h"
#include "tests/support/OneNodeCluster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using testsupport::OneNodeCluster;

// A folder of the test's own, removed at its end.
struct Folder {
    // The directory goes when this object does, and the struct can be copied, so hand a Folder on
    // by reference as makeFrames takes it: a copy would remove the directory at its own end.
    fs::path path;
    Folder() {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and not
        // a string literal.
        std::string pattern = "/tmp/tolvar-farm-XXXXXX";
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() {
        // The overload taking an error code reports a failed removal there instead of throwing; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // The name is joined as it stands, so a pattern such as in.%04d.png passes through for the
    // tool to fill in. Callers put the result into command lines without quotes, so keep spaces
    // out of names.
    std::string at(const std::string& name) const { return (path / name).string(); }
};

// Reads in binary, since the tests compare pictures byte by byte. A file that cannot be opened
// gives an empty string and no error.
std::string bytesOf(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Frames 1..count of noise, each its own, as in.0001.png...
void makeFrames(const Folder& folder, int count, const std::string& size, int seed = 0) {
    // One oiiotool command makes the whole set. The seed is the frame number plus `seed`, so
    // frames 1 to 3 with seed 100 use 101 to 103 and differ from those made with the default.
    // Popping after each output keeps finished images from piling up on the tool's stack.
    std::string command = "oiiotool";
    for (int frame = 1; frame <= count; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "in.%04d.png", frame);
        command += " --pattern noise:type=uniform:seed=" + std::to_string(frame + seed) + " " + size +
                   " 3 -d uint8 -o " + folder.at(name) + " --pop";
    }
    // A failed ASSERT here returns from this helper alone: the calling test is marked failed but
    // goes on to its next statement.
    const e2e::CliRun made = e2e::runCommand(command);
    ASSERT_EQ(made.status, 0) << made.output;
}

// Gives the name that the tool's %04d pattern stands for, so "o" and 2 give o.0002.png. The tests
// use it both for output pictures and for the records in .tolvar-frames, which bear the same
// names.
std::string frameName(const std::string& stem, long frame) {
    char name[64];
    std::snprintf(name, sizeof name, "%s.%04ld.png", stem.c_str(), frame);
    return name;
}

// The hidden temporary files of a run left in `folder` or in its frames' records.
std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The record folder .tolvar-frames matches the prefix too but is meant to stay, so its own
        // name is left out. The walk still goes down into it and finds temporaries there.
        if (name.find(".tolvar-") != std::string::npos && name != ".tolvar-frames") left.push_back(name);
    }
    return left;
}

// Walks the parts in order with `next` as the frame the coming part must start on. A gap or an
// overlap breaks the equality at once, and the check after the loop proves that the last part ends
// on the last frame.
TEST(Chunks, PartsCoverTheRangeOnceInOrderAndDifferByOneFrameAtMost) {
    // The cases include uneven splits: 10 frames in 3 parts must come out as 3, 3 and 4 in some
    // order, and 10000 frames in 13 as ten parts of 769 and three of 770. 5-11 in 7 is one frame
    // each.
    const std::tuple<long, long, long> cases[] = {{1, 24, 4}, {1, 10, 3}, {0, 0, 1}, {5, 11, 7}, {100, 10099, 13}};
    for (const auto& [first, last, count] : cases) {
        long next = first, shortest = last, longest = 0;
        for (long index = 1; index <= count; ++index) {
            const auto part = tolvartool::framesOfChunk(first, last, {index, count});
            ASSERT_TRUE(part) << first << "-" << last << " part " << index << "/" << count;
            EXPECT_EQ(part->first, next);
            shortest = std::min(shortest, part->second - part->first + 1);
            longest = std::max(longest, part->second - part->first + 1);
            next = part->second + 1;
        }
        EXPECT_EQ(next, last + 1) << first << "-" << last << " in " << count;
        EXPECT_LE(longest - shortest, 1) << first << "-" << last << " in " << count;
    }
    // With fewer frames than parts, some part gets nothing: the third of three over frames 1-2
    // comes back without a value, not as a reversed range.
    EXPECT_FALSE(tolvartool::framesOfChunk(1, 2, {3, 3}));
}

TEST(ChunkRender, RefusesChunksOutsideTheirCountAndSaysAnEmptyPartIsEmpty) {
    Folder folder;
    makeFrames(folder, 2, "8x8");
    const std::string io = folder.at("in.%04d.png") + " " + folder.at("out.%04d.png") + " --frames 1-2";
    for (const char* chunk : {"0/4", "5/4", "1/0", "x/y", "1/", "-1/2"}) {
        const e2e::CliRun run = e2e::runTolvar("render " + io + " --chunk " + std::string(chunk));
        EXPECT_EQ(run.status, 2) << chunk;
        EXPECT_NE(run.output.find("--chunk takes K/N"), std::string::npos) << chunk << ": " << run.output;
    }
    // A render of a single picture has no range to divide, so --chunk is refused there even when
    // K/N is well formed.
    EXPECT_EQ(e2e::runTolvar("render " + folder.at("in.0001.png") + " " + folder.at("o.png") + " --chunk 1/2").status, 2);
    // An empty part is a valid request with nothing to do, so it ends with status 0, unlike the
    // refusals above with status 2.
    const e2e::CliRun empty = e2e::runTolvar("render " + io + " --chunk 3/3");
    EXPECT_EQ(empty.status, 0);
    EXPECT_NE(empty.output.find("chunk 3/3 of frames 1-2 is empty"), std::string::npos) << empty.output;
    EXPECT_FALSE(fs::exists(folder.at("out.0001.png")));
}

// Chunk 1/2 of frames 1-6 is frames 1-3, so 3 means the whole chunk was rendered and 0 that each
// frame was taken as done. The steps build on one another: each expected count depends on the
// outputs and records the previous run left.
TEST(ChunkRender, ARerunRendersOnlyTheFramesTheSameJobHasNotWrittenWhole) {
    Folder folder;
    makeFrames(folder, 6, "32x16");
    fs::create_directory(folder.path / "out");
    e2e::writeFile(folder.path / "warm.grade", "Temperature=30\nSharpen=20\n");
    const std::string chunk = "render " + folder.at("in.%04d.png") + " " + folder.at("out/o.%04d.png") +
                              " --frames 1-6 --chunk 1/2 --grade ";
    const auto rendered = [&](const std::string& grade) {
        const e2e::CliRun run = e2e::runTolvar(chunk + grade);
        EXPECT_EQ(run.status, 0) << run.output;
        // The tool prints a line like "3 written whole already, 0 to render". The number wanted
        // starts 9 characters after the start of "already, ", and stol stops at the space behind
        // it. Without that text the result is -1, which matches no expected count.
        const size_t at = run.output.find("already, ");
        return at == std::string::npos ? -1 : std::stol(run.output.substr(at + 9));
    };
    EXPECT_EQ(rendered(folder.at("warm.grade")), 3);
    // Kept for its length, so that the foreign file below has exactly the size of the real output
    // and a comparison of sizes could not tell them apart.
    const std::string whole = bytesOf(folder.path / "out/o.0002.png");
    EXPECT_EQ(rendered(folder.at("warm.grade")), 0);

    // A cut output, a foreign file of the very size, and a changed input are each rendered again.
    fs::resize_file(folder.path / "out/o.0001.png", 10);
    e2e::writeFile(folder.path / "out/o.0002.png", std::string(whole.size(), 'x'));
    makeFrames(folder, 3, "32x16", 100);
    EXPECT_EQ(rendered(folder.at("warm.grade")), 3);
    // The reference comes from one plain render of the changed inputs, without --chunk and into
    // other files. Equal bytes then show that the cut and foreign outputs were really replaced.
    ASSERT_EQ(e2e::runTolvar("render " + folder.at("in.%04d.png") + " " + folder.at("ref.%04d.png") +
                             " --frames 1-3 -q --grade " + folder.at("warm.grade")).status, 0);
    for (long frame = 1; frame <= 3; ++frame)
        EXPECT_EQ(bytesOf(folder.path / "out" / frameName("o", frame)), bytesOf(folder.at(frameName("ref", frame))))
            << frame;

    // The same grade under another name is the same job; another grade is not.
    e2e::writeFile(folder.path / "same.grade", "Temperature=30\nSharpen=20\n");
    e2e::writeFile(folder.path / "other.grade", "Temperature=31\nSharpen=20\n");
    // Asks for 0 although the path differs, so a job is known by what its grade says. The next
    // line changes one value, 30 to 31, and all three frames are due again.
    EXPECT_EQ(rendered(folder.at("same.grade")), 0);
    EXPECT_EQ(rendered(folder.at("other.grade")), 3);

    // A copy of the output folder keeps its records.
    fs::copy(folder.path / "out", folder.path / "copy", fs::copy_options::recursive);
    // Uses other.grade because the outputs that were copied were last rendered with it; warm.grade
    // would count as another job here.
    const e2e::CliRun copied = e2e::runTolvar("render " + folder.at("in.%04d.png") + " " +
                                              folder.at("copy/o.%04d.png") + " --frames 1-6 --chunk 1/2 --grade " +
                                              folder.at("other.grade"));
    EXPECT_NE(copied.output.find("3 written whole already, 0 to render"), std::string::npos) << copied.output;
}

TEST(Farm, WithoutSlurmSaysSoAndPointsToChunks) {
    Folder folder;
    // The tool is started by its full path, so the useless PATH does not stop it from running; it
    // only keeps it from finding Slurm's commands.
    const e2e::CliRun run = e2e::runCommand("PATH=/nonexistent " + std::string(TOLVAR_CLI_PATH) + " farm status " +
                                            folder.path.string());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find("Slurm is not on this machine"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("--chunk K/N"), std::string::npos) << run.output;
}

// The cluster is started once for the tests that need it, and torn down after the last.
class OnACluster : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cluster = new OneNodeCluster(4); }
    static void TearDownTestSuite() {
        delete cluster;
        cluster = nullptr;
    }
    // An empty whyNot() means the cluster is up. Otherwise the test is skipped with the reason,
    // not failed, so machines without Slurm can still run the chunk tests, which do not use this
    // fixture.
    void SetUp() override {
        if (!cluster->whyNot().empty()) GTEST_SKIP() << "no Slurm cluster here: " << cluster->whyNot();
    }

    // tolvar farm COMMAND, bounded in time.
    static e2e::CliRun farm(const std::string& arguments) {
        // `farm wait` blocks until the job ends. After 240 seconds the command is killed, so a
        // stuck job shows up as a bad status instead of hanging the test run.
        return e2e::runCommand("timeout -s KILL 240 " + std::string(TOLVAR_CLI_PATH) + " farm " + arguments);
    }
    // The job id tolvar farm submit printed first.
    static std::string submitted(const e2e::CliRun& run) { return run.output.substr(0, run.output.find('\n')); }
    static long jobsKnown() {
        const std::string jobs = OneNodeCluster::answer("scontrol -o show jobs");
        // With -o scontrol prints one line per job, which makes newlines the count. The message
        // for an empty list is a line as well and would count as one job, so it is caught first.
        if (jobs.find("No jobs") != std::string::npos) return 0;
        return static_cast<long>(std::count(jobs.begin(), jobs.end(), '\n'));
    }

    static OneNodeCluster* cluster;
};

OneNodeCluster* OnACluster::cluster = nullptr;

TEST_F(OnACluster, FourChunksEqualOneRenderOfTheRangeWithTheGradeAsSubmitted) {
    Folder folder;
    makeFrames(folder, 24, "96x54");
    fs::create_directory(folder.path / "out");
    e2e::writeFile(folder.path / "shot.grade", "Exposure=0.7\nContrast=25\nVignette Amount=-2\n");
    // The reference must be rendered before shot.grade is overwritten below. It is what the farm's
    // frames have to match if the job kept the grade it was submitted with.
    ASSERT_EQ(e2e::runTolvar("render " + folder.at("in.%04d.png") + " " + folder.at("ref.%04d.png") +
                             " --frames 1-24 -q --grade " + folder.at("shot.grade")).status, 0);
    const e2e::CliRun submit = farm("submit " + folder.at("in.%04d.png") + " " + folder.at("out/shot.%04d.png") +
                                    " --frames 1-24 --chunks 4 --grade " + folder.at("shot.grade"));
    ASSERT_EQ(submit.status, 0) << submit.output;
    e2e::writeFile(folder.path / "shot.grade", "Exposure=-3\n");  // after the submission: not the job's grade
    // The job folder lies beside the outputs and takes its name from the part of the pattern
    // before the frame number: shot.%04d.png gives shot.farm.
    const std::string job = folder.at("out/shot.farm");
    const e2e::CliRun waited = farm("wait " + job);
    ASSERT_EQ(waited.status, 0) << waited.output;
    EXPECT_NE(waited.output.find("frames 24 of 24 done"), std::string::npos) << waited.output;
    for (long frame = 1; frame <= 24; ++frame)
        ASSERT_EQ(bytesOf(folder.path / "out" / frameName("shot", frame)), bytesOf(folder.at(frameName("ref", frame))))
            << "frame " << frame;
    // 24 frames in 4 chunks are 6 each, so the fourth holds 19-24.
    const e2e::CliRun status = farm("status " + job);
    EXPECT_NE(status.output.find("chunk 4: frames 19-24, 6 done, done"), std::string::npos) << status.output;
    EXPECT_TRUE(temporariesIn(folder.path / "out").empty());
}

TEST_F(OnACluster, ACancelledChunkResubmittedRendersOnlyItsMissingFrames) {
    Folder folder;
    // The cancel below must land while chunk 2 still has frames to render. A frame of this size
    // has 400 times the pixels of the 96x54 ones above, which gives it time to.
    makeFrames(folder, 24, "1920x1080");
    fs::create_directory(folder.path / "out");
    std::ostringstream grade;
    for (const auto& [key, value] : testsupport::everySectionGrade()) grade << key << "=" << value << "\n";
    e2e::writeFile(folder.path / "every.grade", grade.str());
    // Every render of the module counts in the user's own render log, one line a frame, which the chunks'
    // renders share through --companion.
    const fs::path renders = e2e::cacheDir() / "renders.txt";
    // Lines from earlier renders would spoil the counts at the end, so the log is cleared before
    // the submission, after which chunks may start at any moment.
    fs::remove(renders);
    e2e::writeFile(e2e::cacheDir() / "count-renders", "counted by the test\n");

    const e2e::CliRun submit = farm("submit " + folder.at("in.%04d.png") + " " + folder.at("out/shot.%04d.png") +
                                    " --frames 1-24 --chunks 2 --companion --grade " + folder.at("every.grade"));
    ASSERT_EQ(submit.status, 0) << submit.output;
    const std::string id = submitted(submit), job = folder.at("out/shot.farm");
    // A frame counts as written whole once its record exists; the output picture itself is not
    // looked at.
    const auto recorded = [&] {
        std::set<long> frames;
        for (long frame = 1; frame <= 24; ++frame)
            if (fs::exists(folder.path / "out/.tolvar-frames" / frameName("shot", frame))) frames.insert(frame);
        return frames;
    };
    // With 24 frames in 2 chunks the second has 13-24.
    const auto recordedOfSecondChunk = [&] {
        const std::set<long> frames = recorded();
        return std::count_if(frames.begin(), frames.end(), [](long frame) { return frame > 12; });
    };
    // At least two finished frames are needed before the cancel, or there would be nothing to show
    // that finished work is kept.
    ASSERT_TRUE(OneNodeCluster::waitFor([&] { return recordedOfSecondChunk() >= 2; }, std::chrono::seconds(120)))
        << bytesOf(folder.path / "out/shot.farm/logs/chunk-2.out") << farm("status " + job).output;
    // ID_2 names task 2 of a Slurm job array, so chunk 1 keeps running. The echoed exit status is
    // the whole expected answer.
    ASSERT_EQ(OneNodeCluster::answer("scancel " + id + "_2; echo $?"), "0\n");
    // Two searches, because the number of done frames printed between the two texts depends on
    // when the cancel struck.
    ASSERT_TRUE(OneNodeCluster::waitFor(
        [&] { return farm("status " + job).output.find("chunk 2: frames 13-24, ") != std::string::npos &&
                     farm("status " + job).output.find("failed (Slurm: CANCELLED)") != std::string::npos; },
        std::chrono::seconds(60)));
    // The first chunk goes on to its end.
    ASSERT_TRUE(OneNodeCluster::waitFor(
        [&] { return farm("status " + job).output.find("chunk 1: frames 1-12, 12 done, done") != std::string::npos; },
        std::chrono::seconds(120)));
    // Taken only now that chunk 2 is cancelled and chunk 1 has ended, and before the resubmission,
    // so no render adds a record while the set is read.
    const std::set<long> wholeBefore = recorded();
    EXPECT_LT(recordedOfSecondChunk(), 12) << "the chunk ended before it was cancelled";
    EXPECT_EQ(temporariesIn(folder.path / "out"), std::vector<std::string>{});

    const e2e::CliRun again = farm("resubmit " + job);
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(again.output.find("resubmitted 1 chunk"), std::string::npos) << again.output;
    const e2e::CliRun waited = farm("wait " + job);
    ASSERT_EQ(waited.status, 0) << waited.output;
    EXPECT_EQ(temporariesIn(folder.path / "out"), std::vector<std::string>{});

    // Runs without --companion: the counts below allow a frame that was whole before the cancel
    // exactly one line in the log, so this render must not add its own.
    ASSERT_EQ(e2e::runTolvar("render " + folder.at("in.%04d.png") + " " + folder.at("ref.%04d.png") +
                             " --frames 1-24 -q --grade " + folder.at("every.grade")).status, 0);
    for (long frame = 1; frame <= 24; ++frame)
        ASSERT_EQ(bytesOf(folder.path / "out" / frameName("shot", frame)), bytesOf(folder.at(frameName("ref", frame))))
            << "frame " << frame;
    // A frame written whole before the cancel was never rendered again; only the frames under way when it came
    // (at most the three a run holds at once) were rendered twice.
    std::map<long, int> rendersOf;
    std::istringstream lines(bytesOf(renders));
    // Each line gives three fields, the third being the frame number, and the rest of the line is
    // skipped.
    for (std::string stamp, source, time; lines >> stamp >> source >> time && lines.ignore(1000, '\n');)
        ++rendersOf[std::stol(time)];
    // Sums the renders beyond the first. If 16, 17 and 18 were under way at the cancel, each has
    // two lines and the sum is 3, the most allowed. A frame missing from the log reads as 0 and
    // fails the check for at least one.
    long twice = 0;
    for (long frame = 1; frame <= 24; ++frame) {
        EXPECT_GE(rendersOf[frame], 1) << frame;
        if (wholeBefore.count(frame)) {
            EXPECT_EQ(rendersOf[frame], 1) << "frame " << frame << " was whole before the cancel";
        }
        twice += rendersOf[frame] - 1;
    }
    EXPECT_LE(twice, 3);
    fs::remove(e2e::cacheDir() / "count-renders");
}

TEST_F(OnACluster, BadSubmissionsSayWhyAndSubmitNothing) {
    Folder folder;
    makeFrames(folder, 3, "8x8");
    fs::create_directory(folder.path / "out");
    // A plain file where an output folder would have to be, for the case in which the job folder
    // cannot be made although the parent path exists.
    e2e::writeFile(folder.path / "afile", "");
    const std::string in = folder.at("in.%04d.png");
    // The cluster is shared by the tests of this suite and may still list their jobs, so the count
    // is compared with this one and not with zero.
    const long before = jobsKnown();
    // Each case pairs the arguments with a piece of the message that must name the cause. Inputs
    // exist for frames 1 to 3, so --frames 1-4 has to fail on in.0004.png, and 3 frames cannot
    // fill 4 chunks.
    const std::pair<std::string, std::string> cases[] = {
        {in + " " + folder.at("out/o.%04d.png") + " --frames 1-3 --chunks 4", "fewer than the 4 chunks"},
        {in + " " + folder.at("out/o.%04d.png") + " --frames 1-3 --chunks 0", "--chunks takes a number"},
        {in + " " + folder.at("out/o.%04d.png") + " --frames 1-3 --chunks x", "--chunks takes a number"},
        {in + " " + folder.at("out/o.%04d.png") + " --frames 1-3", "needs --chunks N"},
        {in + " " + folder.at("out/o.%04d.png") + " --frames 1-4 --chunks 2", "in.0004.png"},
        {in + " " + folder.at("missing/o.%04d.png") + " --frames 1-3 --chunks 2", "cannot make the job folder"},
        {in + " " + folder.at("afile/o.%04d.png") + " --frames 1-3 --chunks 2", "cannot make the job folder"},
        {in + " " + folder.at("out/o.%04d.png") + " --frames 1-3 --chunks 2 --grade " + folder.at("none.grade"),
         "none.grade"},
        {in + " " + folder.at("out/o.%04d.png") + " --frames 1-3 --chunks 2 --chunk 1/2", "--chunk"},
        {in + " " + folder.at("out/o.png") + " --frames 1-3 --chunks 2", "frame number field"},
        {in + " " + folder.at("out/o.%04d.png") + " --frames 1-3 --chunks 2 --set Exposure=9", "frame 1 does not render"},
        {in + " " + folder.at("out/o.%04d.png") + " --frames 1-3 --chunks 2 --set Nonsense=1", "nothing was submitted"},
    };
    for (const auto& [arguments, said] : cases) {
        const e2e::CliRun run = farm("submit " + arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.output.find(said), std::string::npos) << arguments << ": " << run.output;
    }
    EXPECT_EQ(jobsKnown(), before);
    // A refused submission must not leave a job folder behind either, even where the output folder
    // itself is fine.
    EXPECT_FALSE(fs::exists(folder.path / "out/o.farm"));
}

}  // namespace
