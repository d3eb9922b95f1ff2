// A farm job's folder, beside its outputs: what tolvar farm submit froze for the job (the tool to run, the
// frames, the chunks, the render's options pointing at the folder's own copies of the grade and the LUTs) in
// "job.txt", the script Slurm runs for each chunk, the submissions made so far and each chunk's log; and
// where each chunk stands, from Slurm's queue and from the outputs' records.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tolvartool {

struct FarmJob {
    std::filesystem::path folder;
    std::string tolvar;                      // the program every chunk runs, as an absolute path
    std::string in, out;                     // the frame patterns, as absolute paths
    long first = 0, last = 0, chunks = 1;
    std::vector<std::string> renderOptions;  // handed to tolvar render as they are
    std::string partition, time, name;       // for sbatch; empty: Slurm's own default
};

// The file names inside a job folder.
inline constexpr const char* kJobFile = "job.txt";
inline constexpr const char* kJobScript = "chunk.sbatch";
inline constexpr const char* kJobSubmissions = "submissions.txt";
inline constexpr const char* kJobLutFolder = "luts";
inline constexpr const char* kJobLogFolder = "logs";

// Writes job.txt and the script; throws std::runtime_error naming the file.
void writeJob(const FarmJob& job);
// Throws std::runtime_error when `folder` holds no job this tool wrote.
FarmJob readJob(const std::filesystem::path& folder);

// Submits the chunks `chunks` (from 1) of the job as one job array; answers Slurm's job id, and records the
// submission in the folder. Throws std::runtime_error with sbatch's own reason.
std::string submitChunks(const FarmJob& job, const std::vector<long>& chunks);

enum class ChunkState { Pending, Running, Done, Failed };
const char* chunkStateName(ChunkState state);  // "pending", "running", "done", "failed"

struct ChunkStatus {
    long index = 0;
    long first = 0, last = 0;  // its frames
    long whole = 0;            // of them, the frames written whole (each output and its record agree)
    ChunkState state = ChunkState::Failed;
    std::string slurmState;    // the last word of Slurm on it ("COMPLETED", "CANCELLED"), or empty
};

// Every chunk's state: queued or running while Slurm says so; else done when every frame of it is whole, and
// failed otherwise. Throws std::runtime_error when Slurm cannot be asked.
std::vector<ChunkStatus> chunkStatuses(const FarmJob& job);

}  // namespace tolvartool
