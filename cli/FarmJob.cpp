/*
 * Keeps a render job as text in a folder, hands its chunks to Slurm as a job array and works out
 * how each chunk fared. What must last between calls lives in that folder, so writeJob comes
 * before readJob and submitChunks, which rely on the files it writes. submitChunks adds a line to
 * the submissions file for each accepted array; chunkStatuses replays those lines in order and
 * asks Slurm about each id. Slurm's word settles only whether a chunk is still queued or running;
 * once it has ended, the outputs and their records decide.
 */
#include "cli/FarmJob.h"

#include "cli/Chunks.h"
#include "cli/FrameRecords.h"
#include "toolkit/FramePattern.h"
#include "toolkit/NumberText.h"
#include "toolkit/OutsideProgram.h"
#include "toolkit/WholeFile.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace tolvartool {

namespace fs = std::filesystem;

namespace {

// The leading # makes readJob's line loop pass over the heading, which has been checked as the
// start of the file by then.
constexpr const char* kJobHeading = "# tolvar farm job 1";
constexpr std::chrono::seconds kSlurmAnswer{60};  // the longest a Slurm command may take to answer

// One value a line: a backslash and a line feed are written \\ and \n, so any path or value reads back as it was.
std::string escaped(const std::string& value) {
    std::string text;
    for (const char c : value) {
        if (c == '\\') text += "\\\\";
        else if (c == '\n') text += "\\n";
        else text += c;
    }
    return text;
}

std::string unescaped(const std::string& text) {
    std::string value;
    // A backslash is taken together with the character after it, so an escaped backslash followed
    // by the letter n comes back as those two characters and not as a line feed. A lone backslash
    // at the end is kept.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            value += text[i + 1] == 'n' ? '\n' : text[i + 1];
            ++i;
        } else {
            value += text[i];
        }
    }
    return value;
}

// A word for sh, whatever it holds: in single quotes, each single quote closed, escaped and reopened.
std::string shellWord(const std::string& word) {
    std::string quoted = "'";
    // The word it's becomes 'it'\''s', which sh joins back into one word.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string readText(const fs::path& path) {
    // A file that cannot be opened reads as empty text, without an error: a job with no
    // submissions file yet has no submissions, and readJob's heading check catches a missing
    // job.txt.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// "1-3,5" (Slurm's array task list, a throttle "%2" after it) as the numbers it names.
std::vector<long> tasksOf(std::string list) {
    if (const size_t throttle = list.find('%'); throttle != std::string::npos) list.resize(throttle);
    // From "[1-3,5%2]" the throttle cut has already taken the closing bracket, so find gives npos
    // and substr runs to the end: "1-3,5". In "[4-6]" the bracket at 4 gives a length of 3: "4-6".
    if (!list.empty() && list.front() == '[') list = list.substr(1, list.find(']') - 1);
    std::vector<long> tasks;
    std::istringstream parts(list);
    for (std::string part; std::getline(parts, part, ',');) {
        const size_t dash = part.find('-');
        // A part without a dash is a range of one number. A part that gives no number is skipped,
        // a range that runs backwards adds nothing, and one part adds at most 1000000 tasks, which
        // bounds what a garbled range can do.
        const auto from = numberFromText<long>(part.substr(0, dash));
        const auto to = dash == std::string::npos ? from : numberFromText<long>(part.substr(dash + 1));
        if (from && to)
            for (long task = *from; task <= *to && task - *from < 1000000; ++task) tasks.push_back(task);
    }
    return tasks;
}

// One line of the submissions file, such as "4711 1,3": Slurm's job id and the chunks sent under
// it.
struct Submission {
    std::string id;
    std::vector<long> chunks;
};

std::vector<Submission> submissionsOf(const FarmJob& job) {
    std::vector<Submission> made;
    std::istringstream lines(readText(job.folder / kJobSubmissions));
    // The pairs are split at white space, so the chunk list must hold none; submitChunks joins it
    // with commas.
    for (std::string id, chunks; lines >> id >> chunks;) made.push_back({id, tasksOf(chunks)});
    return made;
}

// What Slurm says of each task of the job array `id`: its state word by task. The controller keeps a job a
// while after it ends; after that, accounting (where the cluster keeps it) still knows it.
std::map<long, std::string> slurmStates(const std::string& id) {
    std::map<long, std::string> states;
    const ProgramResult shown = runOutsideProgram({"scontrol", "-o", "show", "job", id}, kSlurmAnswer);
    if (!shown.ran) throw std::runtime_error("cannot ask Slurm: " + shown.error);
    // Another status is not an error here: the controller may have dropped the job, so accounting
    // is asked next.
    if (shown.status == 0) {
        std::istringstream lines(shown.output);
        for (std::string line; std::getline(lines, line);) {
            std::string tasks, state;
            std::istringstream words(line);
            // With -o each record is one line. ArrayTaskId may name a range of waiting tasks,
            // which then share the state; a line without it adds nothing.
            for (std::string word; words >> word;) {
                if (word.starts_with("ArrayTaskId=")) tasks = word.substr(12);
                else if (word.starts_with("JobState=")) state = word.substr(9);
            }
            for (const long task : tasksOf(tasks)) states[task] = state;
        }
        return states;
    }
    const ProgramResult accounted =
        runOutsideProgram({"sacct", "-n", "-P", "-X", "-j", id, "-o", "JobID,State"}, kSlurmAnswer);
    // When accounting cannot answer, the map stays empty and nothing is thrown; chunkStatuses then
    // judges the chunks by their frames.
    if (accounted.ran && accounted.status == 0) {
        std::istringstream lines(accounted.output);
        for (std::string line; std::getline(lines, line);) {
            const size_t underscore = line.find('_'), bar = line.find('|');
            if (underscore == std::string::npos || bar == std::string::npos || bar < underscore) continue;
            // In "77_3|CANCELLED by 0" the bar is at 4 and the next space at 14, so 14 - 4 - 1 = 9
            // characters are kept. With no space the length is huge and substr stops at the end of
            // the line.
            const std::string state = line.substr(bar + 1, line.find(' ', bar) - bar - 1);  // "CANCELLED by 0"
            for (const long task : tasksOf(line.substr(underscore + 1, bar - underscore - 1))) states[task] = state;
        }
    }
    return states;
}

// Done is provisional: chunkStatuses turns it into Failed when frames are missing. An empty word,
// for a chunk Slurm does not know, also ends up as Done here.
ChunkState stateOfSlurm(const std::string& state) {
    if (state == "PENDING" || state == "CONFIGURING" || state == "REQUEUED" || state == "REQUEUE_HOLD" ||
        state == "RESIZING" || state == "SUSPENDED")
        return ChunkState::Pending;
    if (state == "RUNNING" || state == "COMPLETING" || state == "STAGE_OUT" || state == "SIGNALING")
        return ChunkState::Running;
    return ChunkState::Done;  // ended: done or failed as its frames say
}

}  // namespace

void writeJob(const FarmJob& job) {
    std::string text = std::string(kJobHeading) + ": written by tolvar farm submit, read by the chunks and by "
                       "tolvar farm status, wait and resubmit\n";
    // The inner parentheses make a std::string first; key + " " alone would add two pointers.
    const auto line = [&](const char* key, const std::string& value) { text += key + (" " + escaped(value)) + "\n"; };
    line("tolvar", job.tolvar);
    line("in", job.in);
    line("out", job.out);
    line("frames", std::to_string(job.first) + "-" + std::to_string(job.last));
    line("chunks", std::to_string(job.chunks));
    // One line for each option keeps their order and lets an option hold spaces.
    for (const std::string& option : job.renderOptions) line("option", option);
    if (!job.partition.empty()) line("partition", job.partition);
    if (!job.time.empty()) line("time", job.time);
    line("name", job.name);
    writeWhole(job.folder / kJobFile, text);
    // The script names the program and the folder only; every other path is read from job.txt.
    writeWhole(job.folder / kJobScript,
                 "#!/bin/sh\n"
                 "# A tolvar farm job: each task of the array renders its chunk of the frames with what this\n"
                 "# folder holds (job.txt).\n"
                 "exec " + shellWord(job.tolvar) + " farm run " + shellWord(fs::absolute(job.folder).string()) +
                     " \"$SLURM_ARRAY_TASK_ID\"\n");
}

FarmJob readJob(const fs::path& folder) {
    FarmJob job;
    job.folder = folder;
    const std::string text = readText(folder / kJobFile);
    if (!text.starts_with(kJobHeading))
        throw std::runtime_error(folder.string() + " holds no tolvar farm job (no " + kJobFile +
                                 " written by tolvar farm submit)");
    std::istringstream lines(text);
    // Frame 0 is also the default of first and last, so the numbers cannot tell whether a frames
    // line was read.
    bool framesRead = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        // Only the first space splits the line, so "in /a b/x" gives the key "in" and the value
        // "/a b/x".
        const std::string value = space == std::string::npos ? "" : unescaped(line.substr(space + 1));
        if (key == "tolvar") job.tolvar = value;
        else if (key == "in") job.in = value;
        else if (key == "out") job.out = value;
        else if (key == "frames") {
            const auto [first, last] = parseFrames(value);
            job.first = first;
            job.last = last;
            framesRead = true;
        } else if (key == "chunks") job.chunks = numberFromText<long>(value).value_or(0);
        else if (key == "option") job.renderOptions.push_back(value);
        else if (key == "partition") job.partition = value;
        else if (key == "time") job.time = value;
        else if (key == "name") job.name = value;
    }
    // A chunks value that does not read as a number has become 0 and is refused here.
    if (job.tolvar.empty() || job.in.empty() || job.out.empty() || !framesRead || job.chunks < 1)
        throw std::runtime_error((folder / kJobFile).string() +
                                 " is damaged: it lacks the program, the frames or the chunks");
    return job;
}

// The array's task numbers are the chunk numbers themselves, so the script can pass its task
// number straight to farm run. Logs are opened for appending, so a chunk sent again keeps the log
// of its earlier run.
std::string submitChunks(const FarmJob& job, const std::vector<long>& chunks) {
    std::string array;
    for (const long chunk : chunks) array += (array.empty() ? "" : ",") + std::to_string(chunk);
    // Every value goes to sbatch as one argument of its own; the log names are relative to the job folder.
    std::vector<std::string> arguments = {"sbatch", "--parsable", "--array=" + array,
                                          "--chdir=" + fs::absolute(job.folder).string(),
                                          "--output=" + std::string(kJobLogFolder) + "/chunk-%a.out",
                                          "--open-mode=append", "--job-name=" + job.name};
    if (!job.partition.empty()) arguments.push_back("--partition=" + job.partition);
    if (!job.time.empty()) arguments.push_back("--time=" + job.time);
    // The script comes last, because sbatch takes what follows it as the script's own arguments.
    arguments.push_back((fs::absolute(job.folder) / kJobScript).string());
    const ProgramResult submitted = runOutsideProgram(arguments, kSlurmAnswer);
    std::string said = submitted.error.substr(0, submitted.error.find('\n'));
    if (!submitted.ran || submitted.status != 0)
        throw std::runtime_error("sbatch refused the job: " +
                                 (said.empty() ? "status " + std::to_string(submitted.status) : said));
    // The parsable answer may carry a cluster name after the id: "4711;main" gives "4711".
    const std::string id = submitted.output.substr(0, submitted.output.find_first_of(";\n"));
    if (!numberFromText<long>(id)) throw std::runtime_error("sbatch answered no job id: \"" + submitted.output + "\"");
    // Recorded only once sbatch has accepted the job, and after the older lines, since
    // chunkStatuses lets the later line win.
    writeWhole(job.folder / kJobSubmissions, readText(job.folder / kJobSubmissions) + id + " " + array + "\n");
    return id;
}

const char* chunkStateName(ChunkState state) {
    switch (state) {
        case ChunkState::Pending: return "pending";
        case ChunkState::Running: return "running";
        case ChunkState::Done: return "done";
        case ChunkState::Failed: return "failed";
    }
    return "failed";
}

std::vector<ChunkStatus> chunkStatuses(const FarmJob& job) {
    // The last submission of a chunk is the one that counts.
    std::map<long, std::string> slurm;
    for (const Submission& submission : submissionsOf(job)) {
        const auto states = slurmStates(submission.id);
        for (const long chunk : submission.chunks) {
            const auto found = states.find(chunk);
            // A chunk missing from the newer answer gets an empty word, so the state from an older
            // submission does not linger.
            slurm[chunk] = found != states.end() ? found->second : "";
        }
    }
    const FramePattern out(job.out, true);
    std::vector<ChunkStatus> statuses;
    for (long index = 1; index <= job.chunks; ++index) {
        ChunkStatus status;
        status.index = index;
        const auto part = framesOfChunk(job.first, job.last, {index, job.chunks});
        // A chunk without frames is left out, so callers must go by a status's index, not by its
        // place in the list.
        if (!part) continue;
        std::tie(status.first, status.last) = *part;
        for (long frame = status.first; frame <= status.last; ++frame) {
            const auto record = readRecord(out.at(frame));
            std::error_code error;
            // Only sizes are compared, which spares reading every output; a frame without a
            // readable record does not count.
            if (record && fs::file_size(out.at(frame), error) == record->outputSize && !error) ++status.whole;
        }
        status.slurmState = slurm[index];
        status.state = stateOfSlurm(status.slurmState);
        // Frames 11 to 20 need 20 - 11 + 1 = 10 whole ones. A completed chunk with 9 has failed,
        // while a cancelled one with all 10 stays done.
        if (status.state == ChunkState::Done && status.whole != status.last - status.first + 1)
            status.state = ChunkState::Failed;
        statuses.push_back(status);
    }
    return statuses;
}

}  // namespace tolvartool
