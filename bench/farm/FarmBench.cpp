// tolvar render of a 1080p sequence of 48 frames with the typical grade, as one render and as 1, 2 and 4
// chunks of a Slurm job array on a cluster of one node, this machine, that the benchmark starts itself. Each
// case gives the frames per second from the start of the command (the submission) to the last chunk's end
// ("fps"); the Slurm cases also the time from the submission to the first frame on disk ("to_first_frame_s")
// and from the last frame on disk to the job's end in Slurm ("last_frame_to_done_s"). "--chunk 1/1" run here,
// without Slurm, gives the same two figures for the tool alone, so the difference is Slurm's own.
#include "bench/BenchFolder.h"
#include "bench/BenchGrades.h"
#include "tests/support/OneNodeCluster.h"
#include "toolkit/OutsideProgram.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tolvartool::Destination;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 48;

benchfolder::Workspace& workspace() {
    static benchfolder::Workspace made("tolvar-farm-bench");
    return made;
}

testsupport::OneNodeCluster& cluster() {
    static testsupport::OneNodeCluster started(4);
    return started;
}

// Frames of a lit gradient with grain of their own, as 8-bit PNG, made once by oiiotool.
bool makeFrames(std::string& error) {
    for (int frame = 1; frame <= kFrames; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "in.%04d.png", frame);
        if (fs::exists(workspace().at(name))) continue;
        const std::vector<std::string> command = {
            "oiiotool", "--pattern",
            "fill:topleft=0.1,0.15,0.2:topright=0.9,0.6,0.3:bottomleft=0.2,0.5,0.3:bottomright=0.95,0.9,0.8",
            "1920x1080", "3", "--pattern", "noise:type=gaussian:mean=0:stddev=0.03:seed=" + std::to_string(frame),
            "1920x1080", "3", "--add", "-d", "uint8", "-o", workspace().at(name)};
        if (tolvartool::runToEnd({command, Destination::discarded(), Destination::discarded()}) != 0) {
            error = "oiiotool could not make the frames";
            return false;
        }
    }
    return true;
}

std::string typicalGradeFile() {
    const std::string path = workspace().at("typical.grade");
    std::ofstream file(path);
    for (const auto& [key, value] : benchgrades::gradeControls(benchgrades::Grade::Typical))
        file << key << "=" << value << "\n";
    return path;
}

// The first and the last time a frame's record appeared, watched until `ended` holds.
struct Watched {
    double firstFrame = 0, lastFrame = 0, end = 0;
};

template <typename Ended>
Watched watch(Clock::time_point start, const fs::path& records, Ended ended) {
    Watched seen;
    size_t known = 0;
    const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    for (;;) {
        const bool over = ended();
        std::error_code error;
        size_t now = 0;
        for (fs::directory_iterator it(records, error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().find(".tolvar-") == std::string::npos) ++now;
        if (now > known) {
            if (known == 0) seen.firstFrame = since();
            seen.lastFrame = since();
            known = now;
        }
        if (over && known >= static_cast<size_t>(kFrames)) break;
        if (over) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    seen.end = since();
    return seen;
}

void clearOutputs() {
    std::error_code ignored;
    fs::remove_all(workspace().folder / "out", ignored);
    fs::create_directory(workspace().folder / "out");
}

// tolvar render or tolvar farm submit of the sequence with this grade, and `more` options.
std::vector<std::string> tolvarCommand(const std::vector<std::string>& command, const std::string& grade,
                                       const std::vector<std::string>& more = {}) {
    std::vector<std::string> words = {TOLVAR_CLI_PATH};
    words.insert(words.end(), command.begin(), command.end());
    words.insert(words.end(), {workspace().at("in.%04d.png"), workspace().at("out/shot.%04d.png"), "--frames",
                               "1-" + std::to_string(kFrames), "-q", "--grade", grade});
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// chunks 0: one tolvar render of the whole range; -1: --chunk 1/1 here, without Slurm; N: N chunks on Slurm.
void BM_Farm(benchmark::State& state) {
    const long chunks = state.range(0);
    std::string error;
    if (!makeFrames(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (chunks > 0 && !cluster().whyNot().empty()) {
        const std::string why = "no Slurm cluster: " + cluster().whyNot();
        state.SkipWithError(why.c_str());
        return;
    }
    const std::string grade = typicalGradeFile();
    const fs::path records = workspace().folder / "out/.tolvar-frames";
    Watched total;
    for (auto _ : state) {
        clearOutputs();
        const auto start = Clock::now();
        Watched seen;
        if (chunks == 0) {
            if (tolvartool::runToEnd({tolvarCommand({"render"}, grade), Destination::inherited(), Destination::inherited()}) != 0)
                error = "tolvar render failed";
            seen.end = std::chrono::duration<double>(Clock::now() - start).count();
        } else if (chunks < 0) {
            // The command runs on a thread of its own while the records are watched.
            std::atomic<bool> ended{false};
            std::thread command([&] {
                if (tolvartool::runToEnd({tolvarCommand({"render"}, grade, {"--chunk", "1/1"}), Destination::inherited(),
                                         Destination::inherited()}) != 0)
                    error = "tolvar render --chunk 1/1 failed";
                ended = true;
            });
            seen = watch(start, records, [&] { return ended.load(); });
            command.join();
        } else {
            const tolvartool::ProgramResult submitted = tolvartool::runOutsideProgram(
                tolvarCommand({"farm", "submit"}, grade, {"--chunks", std::to_string(chunks)}), std::chrono::minutes(5));
            if (submitted.status != 0 || submitted.output.empty()) error = "tolvar farm submit failed";
            const std::string job = submitted.output.substr(0, submitted.output.find('\n'));
            seen = watch(start, records, [&] {
                return testsupport::OneNodeCluster::answer("squeue -h -j " + job + " -o %i").empty();
            });
        }
        if (!error.empty() || seen.end == 0) {
            state.SkipWithError(error.empty() ? "the frames did not all arrive" : error.c_str());
            return;
        }
        state.SetIterationTime(seen.end);
        total.firstFrame += seen.firstFrame;
        total.lastFrame += seen.lastFrame;
        total.end += seen.end;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["fps"] = kFrames * runs / total.end;
    if (chunks != 0) {
        state.counters["to_first_frame_s"] = total.firstFrame / runs;
        state.counters["last_frame_to_done_s"] = (total.end - total.lastFrame) / runs;
    }
}

}  // namespace

BENCHMARK(BM_Farm)->ArgName("chunks")->Arg(0)->Arg(-1)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()
    ->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
