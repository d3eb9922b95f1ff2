// tolvar farm: tolvar render of a long sequence as a Slurm job array, one chunk of the frames a task.
#include "cli/Chunks.h"
#include "cli/Commands.h"
#include "cli/FarmJob.h"
#include "cli/LutFolder.h"
#include "cli/RenderOptions.h"
#include "lut/LutCache.h"
#include "toolkit/ControlAssignments.h"
#include "toolkit/FramePattern.h"
#include "toolkit/Interruption.h"
#include "toolkit/NamedFile.h"
#include "toolkit/NumberText.h"
#include "toolkit/OptionReader.h"
#include "toolkit/OutsideProgram.h"
#include "toolkit/PrivateHome.h"
#include "toolkit/WholeFile.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

namespace tolvartool {

namespace {

namespace fs = std::filesystem;

// How often tolvar farm wait asks Slurm again.
constexpr std::chrono::seconds kWaitLook{1};
// The longest the frame rendered at submission may take.
constexpr std::chrono::minutes kLongestCheck{10};

constexpr const char* kNoSlurm =
    "Slurm is not on this machine (no sbatch, squeue or scontrol on PATH); tolvar render IN OUT --frames A-B "
    "--chunk K/N renders part K of N under any other farm manager";

// Called before anything else is read or made, so a machine without Slurm gets one message that
// names another way.
void requireSlurm() {
    for (const char* program : {"sbatch", "squeue", "scontrol"})
        if (!findProgram(program)) throw std::runtime_error(kNoSlurm);
}

// The options of tolvar farm submit: the render's own, but for the frames and the chunk, which the job sets.
std::vector<OptionRule> submitRules() {
    // --chunk is left out because run gives each task its own.
    std::vector<OptionRule> rules = {{"--chunks", true}, {"--partition", true}, {"--time", true}, {"--job-name", true}};
    for (const OptionRule& rule : kRenderOptions)
        if (rule.name != "--chunk") rules.push_back(rule);
    return rules;
}

// The job's name when none is given: OUT's name before its frame number field ("shot" for shot.####.exr).
std::string defaultJobName(const std::string& out, const FramePattern& pattern) {
    // For "/out/shot.####.exr" the part before the field is "/out/shot.", whose file name "shot."
    // loses its point. For "/out/####.exr" nothing is left, and the name is "tolvar".
    std::string name = fs::path(out.substr(0, pattern.fieldAt())).filename().string();
    while (!name.empty() && (name.back() == '.' || name.back() == '_' || name.back() == '-')) name.pop_back();
    return name.empty() ? "tolvar" : name;
}

// The job folder's copy of the grade file given `number`-th (from 1).
fs::path gradeCopy(const fs::path& folder, size_t number) {
    // The number follows the order of the --grade options. submit counts them twice, once to write
    // the copies and once to name them in the render options, and the two counts must agree.
    return folder / ("grade-" + std::to_string(number) + ".grade");
}

// Removes a job folder made for a submission that did not go through.
struct MadeFolder {
    // Stays empty until submit has made the folder itself, so the folder of an earlier job is not
    // removed.
    fs::path path;
    // Set once Slurm has taken the job, whose tasks read this folder. Until then any exception
    // that leaves submit removes it.
    bool keep = false;
    ~MadeFolder() {
        std::error_code ignored;
        if (!path.empty() && !keep) fs::remove_all(path, ignored);
    }
};

// The first frame rendered here with the job's frozen options into a folder of the run's own, so that a control,
// a value, a LUT or a picture the render refuses is said now, and nothing is submitted.
void checkFirstFrame(const FarmJob& job) {
    TemporaryFolder folder;
    folder.make("farm-check");
    ::setenv("TOLVAR_LUT_DIR", (job.folder / kJobLutFolder).c_str(), 1);
    // The child process inherits the LUT folder set above, so it finds numbered LUTs where the
    // tasks will. The picture keeps OUT's extension and so its file type: frame 1001 of an EXR job
    // becomes check.1001.exr.
    std::vector<std::string> render = {job.tolvar, "render", job.in,
                                       (folder.path() / ("check.%d" + fs::path(job.out).extension().string())).string(),
                                       "--frames", std::to_string(job.first), "-q"};
    // --quiet is dropped because -q is already in the list.
    for (const std::string& option : job.renderOptions)
        if (option != "--companion" && option != "--quiet") render.push_back(option);  // the user's cache is left alone
    const ProgramResult ran = runOutsideProgram(render, kLongestCheck);
    if (ran.ran && ran.status == 0) return;
    // Only the first line is quoted, and the 15 characters of "tolvar render: " are cut off, so
    // the reason reads well inside this command's own sentence.
    std::string why = ran.error.substr(0, ran.error.find('\n'));
    if (why.starts_with("tolvar render: ")) why = why.substr(15);
    throw std::runtime_error("frame " + std::to_string(job.first) + " does not render (" + why +
                             "); nothing was submitted");
}

// Works in three stages. First all options, frames, grades and LUTs are read and checked in
// memory, with nothing written. Then the job folder is made and filled with copies, so later edits
// to the user's grades and LUTs do not reach the job. Last, the first frame is rendered from those
// copies, and only if that works are the chunks submitted.
int submit(const std::vector<std::string>& args) {
    requireSlurm();
    const std::vector<OptionRule> rules = submitRules();
    const GivenOptions given = readOptions(args, {"farm submit", rules, 2, "IN and OUT"});
    if (given.arguments.size() != 2) throw std::invalid_argument("farm submit takes IN and OUT");
    FarmJob job;
    std::vector<std::string> grades;
    std::string inputLut, look;
    // Optionals, so that an option not given can be told from one with a value.
    std::optional<std::pair<long, long>> frames;
    std::optional<long> chunks;
    for (const auto& [option, value] : given.options) {
        if ((option == "--partition" || option == "--time" || option == "--job-name") &&
            (value.empty() || value.find('\n') != std::string::npos))
            throw std::invalid_argument(std::string(option) + " takes a value on one line, not \"" + value + "\"");
        if (option == "--frames") frames = parseFrames(value);
        else if (option == "--chunks") {
            chunks = numberFromText<long>(value);
            if (!chunks || *chunks < 1)
                throw std::invalid_argument("--chunks takes a number of chunks from 1, not \"" + value + "\"");
        } else if (option == "--partition") job.partition = value;
        else if (option == "--time") job.time = value;
        else if (option == "--job-name") job.name = value;
        else if (option == "--grade") grades.push_back(value);
        else if (option == "--input-lut") inputLut = value;
        else if (option == "--look") look = value;
    }
    if (!frames) throw std::invalid_argument("farm submit needs --frames A-B");
    if (!chunks) throw std::invalid_argument("farm submit needs --chunks N");
    std::tie(job.first, job.last) = *frames;
    job.chunks = *chunks;
    // With at least one frame per chunk, framesOfChunk has no empty part: frames 1-10 in 4 chunks
    // are 3, 3, 2 and 2 frames, while frames 1-3 in 4 chunks are refused.
    if (job.last - job.first + 1 < job.chunks)
        throw std::invalid_argument("frames " + std::to_string(job.first) + "-" + std::to_string(job.last) + " are " +
                                    std::to_string(job.last - job.first + 1) + ", fewer than the " +
                                    std::to_string(job.chunks) + " chunks asked for");
    const FramePattern in(given.arguments[0], true), out(given.arguments[1], true);
    if (!in.hasField() || !out.hasField())
        throw std::invalid_argument("IN and OUT must each hold a frame number field (shot.####.exr or shot.%04d.exr)");
    // Every input frame is looked at now, so a gap in the sequence is named here rather than by a
    // task much later.
    for (long frame = job.first; frame <= job.last; ++frame)
        if (const auto why = whyNotAFile(in.at(frame)))
            throw std::runtime_error("cannot read " + in.at(frame) + ": " + *why);

    // What the job needs is read now, checked, and frozen in its folder.
    std::vector<Assignment> assignments;
    // The text that was checked is kept and written later, so the copy cannot differ from it even
    // if the file changes in between. The assignments of all the grades gather in one list, in
    // order.
    std::vector<std::string> gradeTexts;
    for (const std::string& grade : grades) {
        std::string error;
        auto text = readGradeFile(grade, assignments, error);
        if (!text) throw std::runtime_error(error);
        gradeTexts.push_back(std::move(*text));
    }
    // The bytes are held for the same reason as the grade texts. An option not given has an empty
    // path and is skipped.
    std::map<std::string, std::string> cubes;  // the copy's name and its bytes
    for (const auto& [file, copy] : {std::pair{inputLut, "input-lut.cube"}, std::pair{look, "look.cube"}}) {
        if (file.empty()) continue;
        tolvar::CheckedCubeFile cube = readCubeFile(file);
        if (!cube.refusal.empty()) throw std::runtime_error(cube.refusal);
        cubes[copy] = std::move(cube.bytes);
    }
    std::map<int64_t, std::string> numbered;  // LUTs the grade names by number, from the user's LUT folder
    // A number counts only where no file was given for the same control. A LUT that cannot be read
    // is left out without a message here, so the test render meets the same gap the tasks would.
    // Both controls naming one number share one copy.
    for (const auto& [key, file] : {std::pair{"Input LUT", inputLut}, std::pair{"Look", look}})
        if (const auto number = lutNumberSet(assignments, key); number && file.empty())
            if (const auto path = tolvar::lutPath(*number))
                if (tolvar::CheckedCubeFile cube = readCubeFile(*path); cube.refusal.empty())
                    numbered[*number] = std::move(cube.bytes);

    const fs::path outFolder = fs::absolute(fs::path(out.at(job.first)).parent_path());
    if (job.name.empty()) job.name = defaultJobName(given.arguments[1], out);
    job.folder = outFolder / (job.name + ".farm");
    std::error_code made;
    MadeFolder folder;
    // create_directory returns false without an error when the folder exists, which tells an
    // earlier job from a real failure. Making the folder also claims the name: of two submissions
    // with the same name at once, only one succeeds.
    if (!fs::create_directory(job.folder, made)) {
        if (!made) throw std::runtime_error("the job folder " + job.folder.string() + " holds an earlier job: follow it "
                                            "with tolvar farm status or resubmit, or give another --job-name");
        throw std::runtime_error("cannot make the job folder " + job.folder.string() + ": " + made.message());
    }
    // Only from here on does the guard own the folder.
    folder.path = job.folder;
    for (const char* inside : {kJobLutFolder, kJobLogFolder})
        if (fs::create_directory(job.folder / inside, made); made)
            throw std::runtime_error("cannot make " + (job.folder / inside).string() + ": " + made.message());
    for (size_t i = 0; i < gradeTexts.size(); ++i)
        writeWhole(gradeCopy(job.folder, i + 1), gradeTexts[i]);
    for (const auto& [copy, bytes] : cubes) writeWhole(job.folder / copy, bytes);
    // Named by number alone, such as 12.lut, in the folder that TOLVAR_LUT_DIR points to for the
    // test render and for the tasks.
    for (const auto& [number, bytes] : numbered)
        writeWhole(job.folder / kJobLutFolder / (std::to_string(number) + ".lut"), bytes);

    // The path of the running program itself, so the test render starts this same program and not
    // whichever tolvar PATH finds.
    job.tolvar = fs::read_symlink("/proc/self/exe").string();
    // Made absolute because a task need not run in the folder the job was submitted from.
    job.in = fs::absolute(given.arguments[0]).string();
    job.out = fs::absolute(given.arguments[1]).string();
    size_t gradeCopies = 0;
    // Rebuilds the render's options in the order given, with the copies in place of the user's
    // files: "--grade a --set X=1 --grade b" keeps its order but names grade-1.grade and
    // grade-2.grade. The order matters because a later assignment wins.
    for (const auto& [option, value] : given.options) {
        if (option == "--frames" || option == "--chunks" || option == "--partition" || option == "--time" ||
            option == "--job-name")
            continue;
        // Each option goes in by name, and its value only through the chain below. A render option
        // that takes a value must therefore be named there, or its value is lost.
        job.renderOptions.emplace_back(option);
        if (option == "--grade") job.renderOptions.push_back(gradeCopy(job.folder, ++gradeCopies).string());
        else if (option == "--input-lut") job.renderOptions.push_back((job.folder / "input-lut.cube").string());
        else if (option == "--look") job.renderOptions.push_back((job.folder / "look.cube").string());
        else if (option == "--max-pixels" || option == "--set" || option == "--host") job.renderOptions.push_back(value);
    }
    // Written before the submission, because a task may start at once and reads the job from this
    // folder.
    writeJob(job);
    checkFirstFrame(job);
    std::vector<long> all;
    for (long chunk = 1; chunk <= job.chunks; ++chunk) all.push_back(chunk);
    const std::string id = submitChunks(job, all);
    // Set straight after the submission, so a failure in the lines below cannot remove a folder
    // that the tasks are using.
    folder.keep = true;
    std::printf("%s\n", id.c_str());
    std::fflush(stdout);  // the id first, for a script reading both streams
    std::fprintf(stderr, "tolvar farm: submitted job %s: frames %ld-%ld in %ld chunks; tolvar farm status %s\n",
                 id.c_str(), job.first, job.last, job.chunks, job.folder.c_str());
    return 0;
}

void printStatuses(const std::vector<ChunkStatus>& statuses) {
    long whole = 0, total = 0;
    for (const ChunkStatus& chunk : statuses) {
        whole += chunk.whole;
        // Both ends belong to the chunk, so frames 4-6 count as 3.
        total += chunk.last - chunk.first + 1;
    }
    std::printf("frames %ld of %ld done\n", whole, total);
    for (const ChunkStatus& chunk : statuses)
        std::printf("chunk %ld: frames %ld-%ld, %ld done, %s%s\n", chunk.index, chunk.first, chunk.last, chunk.whole,
                    chunkStateName(chunk.state),
                    chunk.slurmState.empty() ? "" : (" (Slurm: " + chunk.slurmState + ")").c_str());
}

// The common start of status, wait and resubmit. run reads its job without it, so a task does not
// look for the Slurm commands.
FarmJob jobOf(const GivenOptions& given, const char* command) {
    if (given.arguments.size() != 1) throw std::invalid_argument(std::string("farm ") + command + " takes JOB_FOLDER");
    requireSlurm();
    return readJob(given.arguments[0]);
}

// Failed chunks show in the text but not in the exit status, which stays 0; wait is the command
// that reports them by status.
int status(const std::vector<std::string>& args) {
    const FarmJob job = jobOf(readOptions(args, {"farm status", {}, 1, "JOB_FOLDER"}), "status");
    printStatuses(chunkStatuses(job));
    return 0;
}

int wait(const std::vector<std::string>& args) {
    const FarmJob job = jobOf(readOptions(args, {"farm wait", {}, 1, "JOB_FOLDER"}), "wait");
    // The first look comes before any sleep, so waiting for a finished job returns at once.
    for (;;) {
        const std::vector<ChunkStatus> statuses = chunkStatuses(job);
        bool going = false, failed = false;
        for (const ChunkStatus& chunk : statuses) {
            // A failed chunk does not end the wait while others are pending or running; the
            // verdict covers the whole job.
            going |= chunk.state == ChunkState::Pending || chunk.state == ChunkState::Running;
            failed |= chunk.state == ChunkState::Failed;
        }
        if (!going) {
            printStatuses(statuses);
            if (failed)
                std::fprintf(stderr, "tolvar farm wait: frames are missing; tolvar farm resubmit %s renders them\n",
                             job.folder.c_str());
            return failed ? 2 : 0;
        }
        // The second between looks is slept in ten steps of 100 milliseconds, so an interruption
        // is noticed within about a tenth of a second.
        for (auto waited = std::chrono::milliseconds(0); waited < kWaitLook; waited += std::chrono::milliseconds(100)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            stopIfInterrupted();
        }
    }
}

// Submits only failed chunks again, so one that is still queued or running is not rendered twice
// at the same time. The chunks keep their numbers, and with them their frames.
int resubmit(const std::vector<std::string>& args) {
    const FarmJob job = jobOf(readOptions(args, {"farm resubmit", {}, 1, "JOB_FOLDER"}), "resubmit");
    std::vector<long> again;
    for (const ChunkStatus& chunk : chunkStatuses(job))
        if (chunk.state == ChunkState::Failed) again.push_back(chunk.index);
    if (again.empty()) {
        // Goes to the error stream with status 0, so a script reading the job id from standard
        // output gets nothing.
        std::fprintf(stderr, "tolvar farm resubmit: no chunk to resubmit: every chunk is done, queued or running\n");
        return 0;
    }
    const std::string id = submitChunks(job, again);
    std::printf("%s\n", id.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "tolvar farm: resubmitted %zu chunk%s as job %s\n", again.size(), again.size() == 1 ? "" : "s",
                 id.c_str());
    return 0;
}

// One task of the job array: the render of its chunk, with the frozen options and the job's own LUT folder.
int run(const std::vector<std::string>& args) {
    const GivenOptions given = readOptions(args, {"farm run", {}, 2, "JOB_FOLDER and CHUNK"});
    if (given.arguments.size() != 2) throw std::invalid_argument("farm run takes JOB_FOLDER and CHUNK");
    const FarmJob job = readJob(given.arguments[0]);
    const auto chunk = numberFromText<long>(given.arguments[1]);
    // Text that is no number and a chunk outside the job get the same message.
    if (!chunk || *chunk < 1 || *chunk > job.chunks)
        throw std::invalid_argument("the job has chunks 1 to " + std::to_string(job.chunks) + ", not \"" +
                                    given.arguments[1] + "\"");
    // Numbered LUTs come from the job's copies, never from the user's folder on the machine that runs it.
    ::setenv("TOLVAR_LUT_DIR", (job.folder / kJobLutFolder).c_str(), 1);
    // Passes the job's whole range with K/N and leaves the cutting to the render: chunk 2 of
    // frames 1-10 in 4 becomes "--frames 1-10 --chunk 2/4", which is frames 4-6.
    std::vector<std::string> render = {job.in, job.out, "--frames",
                                       std::to_string(job.first) + "-" + std::to_string(job.last), "--chunk",
                                       std::to_string(*chunk) + "/" + std::to_string(job.chunks)};
    render.insert(render.end(), job.renderOptions.begin(), job.renderOptions.end());
    // Runs in this process, so the render's exit status is also the task's.
    return runRender(render);
}

}  // namespace

int runFarm(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "tolvar farm: say submit, status, wait or resubmit; see tolvar farm --help\n");
        return 2;
    }
    const std::string what = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Handled apart from the table below and absent from the usage messages, because the job array
    // calls it and not a user. It does not go through runWatched, so it catches and reports
    // exceptions itself.
    if (what == "run") {
        try {
            return run(rest);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "tolvar farm run: %s\n", error.what());
            return 2;
        }
    }
    const std::pair<const char*, int (*)(const std::vector<std::string>&)> kFarmCommands[] = {
        {"submit", submit}, {"status", status}, {"wait", wait}, {"resubmit", resubmit}};
    // Each body gets the words after its own name, and its messages are labelled with both words,
    // such as "farm submit".
    for (const auto& [name, body] : kFarmCommands)
        if (what == name) return runWatched(("farm " + what).c_str(), [&] { return body(rest); });
    std::fprintf(stderr, "tolvar farm: unknown farm command \"%s\"; say submit, status, wait or resubmit\n",
                 what.c_str());
    return 2;
}

}  // namespace tolvartool
