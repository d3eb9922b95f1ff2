// tolvar render as the user meets it: the whole command, timed from outside with its files read and written,
// against the program a user would pick for the same job. A 4K picture without a grade in every format the
// tool writes, against `oiiotool IN -o OUT` ("x_oiiotool", the two run in turn in each iteration); and a
// 1080p sequence of 24 frames with a typical grade in PNG, 16-bit TIFF and half-float EXR, against ffmpeg
// with the frei0r filter on the same frames and grade (PNG, TIFF) or oiiotool converting frame by frame
// (EXR), as frames per second ("fps", "peer_fps", "x_peer_fps", above 1 when the tool is faster), and
// against the tool's own copy of the sequence ("grade_over_copy"). The pictures are the frame benchmarks'
// photograph-like picture with fresh grain in every frame.
#include "bench/BenchFolder.h"
#include "bench/BenchGrades.h"
#include "bench/PhotoLikePicture.h"
#include "toolkit/OutsideProgram.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kSequenceFrames = 24;

benchfolder::Workspace& workspace() {
    static benchfolder::Workspace made("tolvar-road-bench");
    return made;
}

// The command's wall time in seconds, its output thrown away; nothing when it does not end with status 0.
std::optional<double> secondsOf(const std::vector<std::string>& command) {
    using tolvartool::Destination;
    const auto start = std::chrono::steady_clock::now();
    if (tolvartool::runToEnd({command, Destination::discarded(), Destination::withOutput()}) != 0) return std::nullopt;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string shown(const std::vector<std::string>& command) {
    std::string text;
    for (const auto& word : command) text += (text.empty() ? "" : " ") + word;
    return text;
}

// The photograph-like picture with grain of its own seed, as a 16-bit PPM.
void writeGrainyPicture(const std::string& path, int width, int height, unsigned seed) {
    const std::vector<float>& rgb = benchpicture::photoLikePicture(width, height);
    std::mt19937 random(seed);
    std::normal_distribution<float> grain(0, 0.02f);
    std::vector<unsigned char> samples(rgb.size() * 2);
    for (size_t i = 0; i < rgb.size(); ++i) {
        const auto value = static_cast<unsigned>(std::clamp(rgb[i] + grain(random), 0.0f, 1.0f) * 65535 + 0.5f);
        samples[2 * i] = static_cast<unsigned char>(value >> 8);
        samples[2 * i + 1] = static_cast<unsigned char>(value & 0xFF);
    }
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << " " << height << "\n65535\n";
    file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size()));
}

// The input of a case, made once by oiiotool from the 16-bit picture at `depth` ("uint8", "uint16", "half").
bool convert(const std::string& from, const std::string& to, const std::string& depth, std::string& error) {
    const std::vector<std::string> command = {"oiiotool", from, "-d", depth, "-o", to};
    if (secondsOf(command)) return true;
    error = "cannot make the benchmark's input: " + shown(command) + " failed";
    return false;
}

// The 4K picture in `extension`'s format; its path, or nothing with the reason.
std::optional<std::string> pictureIn(const std::string& extension, std::string& error) {
    const std::string source = workspace().at("picture.ppm");
    if (!fs::exists(source)) writeGrainyPicture(source, 3840, 2160, 1);
    const std::string input = workspace().at("picture-in." + extension);
    if (!fs::exists(input) && !convert(source, input, extension == "hdr" || extension == "exr" ? "half" : "uint8", error))
        return std::nullopt;
    return input;
}

// Each iteration runs the tool, then oiiotool, on the same picture: the ratio is taken run against run.
void BM_RoadPicture(benchmark::State& state, const char* extension) {
    std::string error;
    const auto input = pictureIn(extension, error);
    if (!input) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::vector<std::string> tool = {TOLVAR_CLI_PATH, "render", *input, workspace().at(std::string("tool.") + extension), "-q"};
    const std::vector<std::string> peer = {"oiiotool", *input, "-o", workspace().at(std::string("peer.") + extension)};
    double toolSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        const auto ours = secondsOf(tool), theirs = secondsOf(peer);
        if (!ours || !theirs) {
            const std::string why = shown(ours ? peer : tool) + " failed";
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(*ours);
        toolSeconds += *ours;
        peerSeconds += *theirs;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["oiiotool_ms"] = 1e3 * peerSeconds / runs;
    state.counters["x_oiiotool"] = toolSeconds / peerSeconds;
}

// A sequence's input frames in `extension`'s format at `depth`, made once; the first frame's pattern.
std::optional<std::string> sequenceIn(const std::string& extension, const std::string& depth, std::string& error) {
    const std::string pattern = "frames-in." + extension + ".%04d." + extension;
    for (int frame = 1; frame <= kSequenceFrames; ++frame) {
        char name[96];
        std::snprintf(name, sizeof name, pattern.c_str(), frame);
        if (fs::exists(workspace().at(name))) continue;
        const std::string source = workspace().at("frame.ppm");
        writeGrainyPicture(source, 1920, 1080, static_cast<unsigned>(100 + frame));
        if (!convert(source, workspace().at(name), depth, error)) return std::nullopt;
    }
    return workspace().at(pattern);
}

// The typical grade of the frame benchmarks as a grade file (its Look from the benchmarks' LUT folder).
std::string typicalGradeFile() {
    const std::string path = workspace().at("typical.grade");
    std::ofstream file(path);
    for (const auto& [key, value] : benchgrades::gradeControls(benchgrades::Grade::Typical)) file << key << "=" << value << "\n";
    return path;
}

enum class Peer { FfmpegFilter, OiiotoolEachFrame };

// The peer's run over the sequence: ffmpeg with the filter as one command, or oiiotool once a frame.
std::optional<double> peerSeconds(Peer peer, const std::string& in, const std::string& out, const std::string& grade,
                                  const std::string& pixelFormat) {
    if (peer == Peer::FfmpegFilter)
        return secondsOf({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in, "-vf",
                          "frei0r=filter_name=tolvar_color:filter_params=" + grade, "-pix_fmt", pixelFormat, out});
    double total = 0;
    for (int frame = 1; frame <= kSequenceFrames; ++frame) {
        char from[512], to[512];
        std::snprintf(from, sizeof from, in.c_str(), frame);
        std::snprintf(to, sizeof to, out.c_str(), frame);
        const auto seconds = secondsOf({"oiiotool", from, "-o", to});
        if (!seconds) return std::nullopt;
        total += *seconds;
    }
    return total;
}

// Each iteration runs the tool with the grade, the peer with the same grade, and the tool's copy.
void BM_RoadSequence(benchmark::State& state, const char* extension, const char* depth, Peer peer,
                     const char* pixelFormat) {
    std::string error;
    const auto input = sequenceIn(extension, depth, error);
    if (!input) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string grade = typicalGradeFile();
    const std::string frames = "1-" + std::to_string(kSequenceFrames);
    const std::string ext = extension;
    const std::vector<std::string> graded = {TOLVAR_CLI_PATH, "render", *input, workspace().at("graded.%04d." + ext),
                                             "--frames", frames, "--grade", grade, "-q"};
    const std::vector<std::string> copied = {TOLVAR_CLI_PATH, "render", *input, workspace().at("copied.%04d." + ext),
                                             "--frames", frames, "-q"};
    // The filter is found where the build put it.
    ::setenv("FREI0R_PATH", fs::path(TOLVAR_FREI0R_MODULE).parent_path().c_str(), 1);
    double gradedSeconds = 0, peerTotal = 0, copiedSeconds = 0;
    for (auto _ : state) {
        const auto ours = secondsOf(graded);
        const auto theirs = peerSeconds(peer, *input, workspace().at("peer.%04d." + ext), grade, pixelFormat);
        const auto copy = secondsOf(copied);
        if (!ours || !theirs || !copy) {
            const std::string why = !ours ? shown(graded) + " failed" : !copy ? shown(copied) + " failed"
                                                                            : "the peer's run failed";
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(*ours);
        gradedSeconds += *ours;
        peerTotal += *theirs;
        copiedSeconds += *copy;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["fps"] = kSequenceFrames * runs / gradedSeconds;
    state.counters["peer_fps"] = kSequenceFrames * runs / peerTotal;
    state.counters["x_peer_fps"] = peerTotal / gradedSeconds;
    state.counters["grade_over_copy"] = gradedSeconds / copiedSeconds;
}

void road(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

// Every picture file format the tool writes that holds a 4K picture (ICO holds at most 256 x 256).
BENCHMARK_CAPTURE(BM_RoadPicture, png, "png")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, jpeg, "jpg")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, tiff, "tif")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, exr, "exr")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, pnm, "ppm")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, bmp, "bmp")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, targa, "tga")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, dpx, "dpx")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, sgi, "sgi")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, hdr, "hdr")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, fits, "fits")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, iff, "iff")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, rla, "rla")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, webp, "webp")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, gif, "gif")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, jpeg2000, "jp2")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, heic, "heic")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadPicture, avif, "avif")->Apply(road);

BENCHMARK_CAPTURE(BM_RoadSequence, png_8bit, "png", "uint8", Peer::FfmpegFilter, "rgb24")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadSequence, tiff_16bit, "tif", "uint16", Peer::FfmpegFilter, "rgb48le")->Apply(road);
BENCHMARK_CAPTURE(BM_RoadSequence, exr_half, "exr", "half", Peer::OiiotoolEachFrame, "")->Apply(road);
