// tolvar render: pictures and picture sequences through the effect module, as a host renders them.
#include "cli/Commands.h"
#include "cli/CardRender.h"
#include "cli/Chunks.h"
#include "cli/FrameRecords.h"
#include "cli/LutFolder.h"
#include "cli/OverlappedFrames.h"
#include "cli/RenderHosts.h"
#include "cli/RenderOptions.h"
#include "cli/RenderPathLog.h"
#include "cli/RenderReport.h"
#include "cli/SamplePicture.h"
#include "grade/GradeReader.h"
#include "hostsim/GpuHost.h"
#include "hostsim/HostRender.h"
#include "lut/LutCache.h"
#include "toolkit/CompanionHome.h"
#include "toolkit/ControlAssignments.h"
#include "toolkit/FramePattern.h"
#include "toolkit/Interruption.h"
#include "toolkit/Leftovers.h"
#include "toolkit/NamedFile.h"
#include "toolkit/NumberText.h"
#include "toolkit/OptionReader.h"
#include "toolkit/Picture.h"
#include "toolkit/PictureWorld.h"
#include "toolkit/PrivateHome.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <new>

namespace tolvartool {

namespace {

namespace fs = std::filesystem;
using hostsim::HostApp;
using hostsim::PixelKind;

// Relative, so the demo lands below the directory the tool is started in.
constexpr const char* kDemoFolder = "out";

struct Options {
    std::vector<std::string> paths;
    std::vector<Assignment> sets;
    std::vector<std::string> grades;
    std::string inputLut, look;
    std::optional<HostApp> host;
    bool gpuFilter = false;  // --host card: through the Premiere Pro GPU filter on the card
    std::optional<std::pair<long, long>> frames;
    std::optional<Chunk> chunk;  // --chunk K/N: one part of the range, each frame kept as soon as it is whole
    bool quiet = false;
    bool onCard = false;  // --gpu: the module's diagnostic card switch, on 32-bit float frames
    bool companion = false;  // --companion: the user's own cache folder, as in a host
};

// Not derived from std::exception, so runRender needs a handler of its own for it.
struct Failure {
    std::string message;
};

// Throws instead of exiting so that destructors run on the way out: a batch in progress then
// unlinks its temporary pictures.
[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    const GivenOptions given = readOptions(args, {"render", kRenderOptions, 2, "IN and OUT"});
    options.paths = given.arguments;
    for (const auto& [option, value] : given.options) {
        if (option == "--set") {
            options.sets.push_back(assignmentOption(option, value));
        } else if (option == "--grade") {
            options.grades.push_back(value);
        } else if (option == "--input-lut" || option == "--look") {
            if (value.empty()) fail(std::string(option) + " needs the name of a Cube file, not an empty text");
            (option == "--look" ? options.look : options.inputLut) = value;
        } else if (option == "--host") {
            if (value == "ae") options.host = HostApp::AfterEffects;
            else if (value == "premiere") options.host = HostApp::Premiere;
            else if (value == "card") options.gpuFilter = true;
            else fail("--host takes ae, premiere or card, not \"" + value + "\"");
        } else if (option == "--frames") {
            options.frames = parseFrames(value);
        } else if (option == "--chunk") {
            options.chunk = parseChunk(value);
        } else if (option == "--max-pixels") {
            setLargestPicture(value);
        } else if (option == "--companion") {
            options.companion = true;
        } else if (option == "--gpu") {
            options.onCard = true;
        } else if (option == "--quiet") {
            options.quiet = true;
        }
    }
    if (options.paths.size() == 1) fail("render takes IN and OUT, or nothing for the demo");
    if (options.paths.empty() && options.frames) fail("--frames needs IN and OUT patterns");
    if (options.chunk && !options.frames) fail("--chunk K/N takes part K of a range: it needs --frames A-B");
    if (options.onCard && options.host == HostApp::AfterEffects)
        fail("--gpu renders Premiere Pro 32-bit float frames; it does not combine with --host ae");
    if (options.onCard && options.gpuFilter)
        fail("--gpu is the effect-interface render's card switch; --host card already renders on the card");
    return options;
}

// Under --gpu the module's card switch is on for this process; otherwise it is off, so a plain render is
// always the CPU's whatever the caller's environment holds. A value already set ("half", "inplace") is kept.
void chooseRenderer(const Options& options) {
    if (options.onCard) ::setenv("TOLVAR_GPU_TEST", "1", 0);
    else ::unsetenv("TOLVAR_GPU_TEST");
}

// The frame a picture goes to the module as.
PixelKind frameKindOf(const Options& options, HostApp app, const Picture& picture) {
    return options.onCard ? PixelKind::Bgra32f : kindFor(picture.eightBit() ? app : HostApp::Premiere, picture);
}

HostApp hostOf(PixelKind kind) { return kind == PixelKind::Argb8 ? HostApp::AfterEffects : HostApp::Premiere; }

// Renders one picture in place through the module.
void renderPicture(const Options& options, RenderHosts& hosts, RenderPathLog& pathLog, HostApp app, Picture& picture,
                   long time, FrameReport& report) {
    report.depths.insert({picture.type, picture.hasAlpha});
    if (hosts.throughFilter()) {
        renderPictureOnCard(hosts.filterHost(), pathLog, picture, time, report);
        report.kinds.insert(PixelKind::Bgra32f);
        return;
    }
    const PixelKind kind = picture.frame ? picture.frame->kind() : frameKindOf(options, app, picture);
    hostsim::Host& host = hosts.get(hostOf(kind));
    // A picture read straight into its frame renders from there, and is written from the frame rendered into.
    std::optional<hostsim::World> filled;
    if (!picture.frame) filled.emplace(worldOf(picture, kind));
    hostsim::World& input = picture.frame ? *picture.frame : *filled;
    hostsim::World output(kind, picture.width, picture.height);
    hostsim::RenderCall call;
    call.time = static_cast<A_long>(time);
    if (options.onCard) ::unsetenv("TOLVAR_GPU_RUN_MS");  // the card switch sets it for each frame the card rendered
    const auto start = std::chrono::steady_clock::now();
    const PF_Err result = hostsim::render(host, input, output, call);
    report.milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result != PF_Err_NONE) fail("the effect refused the frame (error " + std::to_string(result) + ")");
    ++report.paths[pathLog.next()];
    if (options.onCard && std::getenv("TOLVAR_GPU_RUN_MS") != nullptr) ++report.onCard;
    if (picture.frame) picture.frame = std::move(output);
    else copyBack(output, picture);
    report.kinds.insert(kind);
}

// Only a temporary file exists after this; the picture gets its real name in commitOrFail.
void writeOrFail(OutputBatch& batch, const std::string& path, const Picture& picture) {
    std::string error;
    if (!batch.write(path, picture, error)) fail(error);
}

// The last look for an interruption comes before the first rename. Once commit begins it is not
// stopped half-way by this check, so an interruption reported from here leaves no picture under
// its final name.
void commitOrFail(OutputBatch& batch) {
    stopIfInterrupted();
    std::string error;
    if (!batch.commit(error)) fail(error);
}

int renderDemo(const Options& options, RenderHosts& hosts, RenderPathLog& pathLog) {
    const auto start = std::chrono::steady_clock::now();
    std::error_code made;
    fs::create_directories(kDemoFolder, made);
    if (made) fail(std::string("cannot make the folder ") + kDemoFolder + ": " + made.message());
    const Picture before = samplePicture();
    Picture after = before;
    FrameReport report;
    renderPicture(options, hosts, pathLog, options.host.value_or(HostApp::AfterEffects), after, 0, report);
    const std::string graded = std::string(kDemoFolder) + "/tolvar-demo.png";
    const std::string both = std::string(kDemoFolder) + "/tolvar-demo-before-after.png";
    removeGoneRunsTemporaries({graded, both});
    OutputBatch batch;
    writeOrFail(batch, graded, after);
    writeOrFail(batch, both, sideBySide(before, after));
    commitOrFail(batch);
    if (!options.quiet)
        summarise({options.onCard, options.gpuFilter}, 1, after, report, secondsSince(start),
                  graded + " and " + both + " (demo grade on the sample picture)");
    return 0;
}

// What makes a chunk's frames, as one stamp: the controls as set, the bytes of the LUT files read, and the
// options that change a picture. Read before the run's private HOME hides the user's LUT folder.
std::string jobStamp(const Options& options, const std::vector<Assignment>& assignments) {
    Fingerprint stamp;
    for (const Assignment& assignment : assignments) stamp.add(assignment.key + "=" + assignment.value + "\n");
    for (const auto& [key, file] : {std::pair{"Input LUT", options.inputLut}, std::pair{"Look", options.look}}) {
        std::optional<std::string> lut;
        if (!file.empty()) lut = file;
        else if (const auto number = lutNumberSet(assignments, key)) lut = tolvar::lutPath(*number);
        if (!lut || !stamp.addFile(*lut)) stamp.add(std::string(key) + " none\n");
    }
    stamp.add("host " + std::to_string(static_cast<int>(options.host.value_or(HostApp::AfterEffects))) + " card " +
              std::to_string(options.gpuFilter) + " gpu " + std::to_string(options.onCard) + " companion " +
              std::to_string(options.companion));
    return stamp.hex();
}

int renderFiles(const Options& options, RenderHosts& hosts, RenderPathLog& pathLog, const std::string& job) {
    const auto start = std::chrono::steady_clock::now();
    const bool hashes = options.frames.has_value();  // a '#' is a plain character in a single picture's name
    const FramePattern in(options.paths[0], hashes), out(options.paths[1], hashes);
    // A percent sign in a plain name reads as a field ("50%dark.png" holds %d): the messages say how to write one.
    constexpr const char* kLiteralPercent = " (a percent sign itself is written %%)";
    if (in.hasField() != out.hasField()) {
        const std::string& withField = options.paths[in.hasField() ? 0 : 1];
        const std::string& without = options.paths[in.hasField() ? 1 : 0];
        fail("IN and OUT must both hold a frame number field, or neither: \"" + withField + "\" holds one and \"" +
             without + "\" none" + kLiteralPercent);
    }
    if (in.hasField() != options.frames.has_value())
        fail(in.hasField() ? "a frame number pattern needs --frames A-B" + std::string(kLiteralPercent)
                           : "--frames needs IN and OUT patterns");
    auto [first, last] = options.frames.value_or(std::pair<long, long>{0, 0});
    if (options.chunk) {
        const auto part = framesOfChunk(first, last, *options.chunk);
        if (!part) {
            std::fprintf(stderr, "tolvar render: chunk %ld/%ld of frames %ld-%ld is empty (%ld frames in %ld parts); "
                         "nothing to render\n", options.chunk->index, options.chunk->count, first, last,
                         last - first + 1, options.chunk->count);
            return 0;
        }
        std::tie(first, last) = *part;
    }

    // Every input is checked before anything is written, and no output may be any input under another name
    // (another spelling, an absolute path, a link): the input frames are compared by file identity.
    // The grade files and Cube files given are read too, and are as precious as IN.
    std::map<std::pair<dev_t, ino_t>, std::pair<std::string, std::string>> inputs;  // the role and the name given
    const auto noteRead = [&](const std::string& role, const std::string& path) {
        if (const auto id = identity(path)) inputs.emplace(*id, std::pair{role, path});
    };
    for (const auto& grade : options.grades) noteRead("the grade file", grade);
    for (const auto& cube : {options.inputLut, options.look})
        if (!cube.empty()) noteRead("a Cube file", cube);
    std::optional<std::pair<int, int>> size;
    const HostApp app = options.host.value_or(HostApp::AfterEffects);
    std::set<HostApp> hostsNeeded;
    for (long frame = first; frame <= last; ++frame) {
        std::string error;
        const auto header = probePicture(in.at(frame), error);
        if (!header) fail(error);
        if (size && *size != std::pair{header->width, header->height})
            fail(in.at(frame) + " is " + std::to_string(header->width) + "x" + std::to_string(header->height) +
                 ", unlike the frames before it (" + std::to_string(size->first) + "x" + std::to_string(size->second) +
                 "); a sequence keeps one size");
        size = std::pair{header->width, header->height};
        if (header->severalPictures)
            std::fprintf(stderr, "tolvar render: warning: %s holds several pictures; only the first is rendered\n",
                         in.at(frame).c_str());
        noteRead("IN", in.at(frame));
        hostsNeeded.insert(hostOf(frameKindOf(options, app, *header)));
        stopIfInterrupted();
    }
    for (long frame = first; frame <= last; ++frame)
        if (const auto id = identity(out.at(frame)); id && inputs.count(*id))
            fail("OUT would overwrite " + inputs[*id].first + ": " + out.at(frame) + " is the file " +
                 inputs[*id].second);

    std::vector<fs::path> outputs;
    for (long frame = first; frame <= last; ++frame) {
        outputs.emplace_back(out.at(frame));
        if (options.chunk) outputs.push_back(recordOf(out.at(frame)));
    }
    removeGoneRunsTemporaries(outputs);
    // A chunk renders only the frames its job has not yet written whole.
    const std::vector<FrameToRender> toRender = options.chunk ? framesNotWritten(in, out, first, last, job)
                                                              : framesNotWritten(first, last);
    const long total = static_cast<long>(toRender.size());
    if (options.chunk && !options.quiet)
        std::fprintf(stderr, "tolvar render: chunk %ld/%ld, frames %ld-%ld: %ld written whole already, %ld to render\n",
                     options.chunk->index, options.chunk->count, first, last, last - first + 1 - total, total);
    if (total == 0) return 0;

    const bool progress = !options.quiet && total > 1 && ::isatty(STDERR_FILENO);
    FrameReport report;
    OutputBatch batch;
    std::vector<std::string> batchOrder;  // frames are written two at a time, and move into place in order
    if (!options.chunk)
        for (const FrameToRender& frame : toRender) batchOrder.push_back(out.at(frame.frame));
    batch.reserve(batchOrder);
    // Starting a host, and the card switch at every frame, write the environment, which the picture libraries
    // read on the other steps' threads: the hosts start before the steps overlap, and under --gpu they take turns.
    if (hosts.throughFilter()) hosts.filterHost();
    else
        for (const HostApp needed : hostsNeeded) hosts.get(needed);
    // Pictures are read straight into the frames they render in, but for the card's filter, which takes them
    // as they are.
    const FrameFor intoFrame = hosts.throughFilter() ? FrameFor{} : [&](const Picture& header) {
        return std::optional<PixelKind>(frameKindOf(options, app, header));
    };
    std::mutex progressLock;
    long framesWritten = 0;
    // The steps go through the frames to render by their place in that list.
    const Picture lastPicture = runFramesOverlapped(0, total - 1, {
        .read = [&](long place) {
            std::string error;
            auto picture = readPicture(in.at(toRender[place].frame), error, intoFrame);
            if (!picture) fail(error);
            return std::move(*picture);
        },
        .render = [&](long place, Picture& picture) {
            renderPicture(options, hosts, pathLog, app, picture, toRender[place].frame, report);
        },
        .write = [&](long place, const Picture& picture) {
            const std::string path = out.at(toRender[place].frame);
            if (options.chunk) {
                // A chunk keeps each frame as soon as it is whole, so that a cancelled chunk loses only those
                // under way; the frame's record follows it into place. Each frame has a batch of its own, as
                // two are written at once and a batch moves all it holds.
                OutputBatch frameBatch;
                writeOrFail(frameBatch, path, picture);
                commitOrFail(frameBatch);
                std::string error;
                if (!noteWritten(path, job, toRender[place].input, error)) fail(error);
            } else {
                writeOrFail(batch, path, picture);
            }
            if (!progress) return;
            const std::lock_guard hold(progressLock);  // two frames are written at once
            showProgress(++framesWritten, total, secondsSince(start));
        },
    }, options.onCard ? 1 : kFramesInFlight);
    commitOrFail(batch);
    const std::string firstOut = out.at(toRender.front().frame), lastOut = out.at(toRender.back().frame);
    if (!options.quiet)
        summarise({options.onCard, options.gpuFilter}, total, lastPicture, report, secondsSince(start),
                  total == 1 ? firstOut : firstOut + " .. " + lastOut);
    return 0;
}

// The grade is read once, at the start, so that every frame of a run has the same one; a file rewritten
// meanwhile is said, as the output does not hold the new grade.
void sayChangedGrades(const std::vector<std::pair<std::string, std::string>>& gradesRead) {
    for (const auto& [path, text] : gradesRead) {
        std::string why;
        if (tolvar::readGradeFile(path, why) != text)
            std::fprintf(stderr,
                         "tolvar render: warning: the grade file %s changed during the run; every frame used the "
                         "grade as read at the start\n",
                         path.c_str());
    }
}

}  // namespace

int runRender(const std::vector<std::string>& args) {
    const InterruptionWatch watch;
    try {
        const Options options = parseOptions(args);
        std::vector<Assignment> assignments;
        std::string error;
        if (options.paths.empty() && !parseGrade(demoGrade(), "demo grade", assignments, error)) fail(error);
        std::vector<std::pair<std::string, std::string>> gradesRead;  // each grade file and its text as read
        for (const auto& grade : options.grades) {
            const size_t before = assignments.size();
            auto text = readGradeFile(grade, assignments, error);
            if (!text) fail(error);
            if (assignments.size() == before)
                std::fprintf(stderr, "tolvar render: warning: the grade file %s sets no control\n", grade.c_str());
            gradesRead.emplace_back(grade, std::move(*text));
        }
        assignments.insert(assignments.end(), options.sets.begin(), options.sets.end());
        PreparedLutFolder luts(options.inputLut, options.look, assignments);
        keepUserLutFolder();
        const std::string job = options.chunk ? jobStamp(options, assignments) : std::string();
        chooseRenderer(options);
        const RenderHome home("render", options.companion, true);
        RenderPathLog pathLog(home.cacheFolder());
        RenderHosts hosts(assignments, luts, options.gpuFilter);
        // Control names and values are checked before any picture is read.
        if (options.gpuFilter) hosts.filterHost();
        else hosts.get(options.onCard ? HostApp::Premiere : options.host.value_or(HostApp::AfterEffects));
        const int status = options.paths.empty() ? renderDemo(options, hosts, pathLog)
                                                 : renderFiles(options, hosts, pathLog, job);
        sayChangedGrades(gradesRead);
        return status;
    } catch (const Interrupted&) {
        std::fprintf(stderr, "\ntolvar render: interrupted; nothing was written\n");
        endByPendingSignal();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "tolvar render: %s\n", failure.message.c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tolvar render: not enough memory to render the pictures; nothing was written\n");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvar render: %s\n", error.what());
    }
    return 2;
}

}  // namespace tolvartool
