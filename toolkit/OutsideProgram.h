// Other programs run by the tool, its page, its tests and benchmarks: started from an argument list (never
// through a shell, so no name a user gave is read as anything but one argument), with the signals' usual
// actions and none of this process's other descriptors, each standard stream where the caller says.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tolvartool {

// Where a started program's standard output or standard error goes.
struct Destination {
    enum class Kind {
        Discarded,   // /dev/null
        Piped,       // a pipe this process reads
        Inherited,   // this process's own
        Descriptor,  // `descriptor`, one of this process's
        File,        // the file at `path`, made afresh
        Output,      // standard error only: wherever standard output goes
    };
    Kind kind = Kind::Piped;
    int descriptor = -1;
    std::string path;

    static Destination discarded() { return {Kind::Discarded, -1, {}}; }
    static Destination piped() { return {Kind::Piped, -1, {}}; }
    static Destination inherited() { return {Kind::Inherited, -1, {}}; }
    static Destination into(int descriptor) { return {Kind::Descriptor, descriptor, {}}; }
    static Destination file(std::string path) { return {Kind::File, -1, std::move(path)}; }
    static Destination withOutput() { return {Kind::Output, -1, {}}; }
};

struct ProgramStart {
    std::vector<std::string> arguments;  // arguments[0], found on PATH (a name holding '/' as it is), then its own
    Destination output;
    Destination error;
    bool readsInput = false;  // reads this process's standard input (else nothing: /dev/null)
    bool ownGroup = false;    // leads a process group of its own, so a signal to the group reaches what it starts
};

struct StartedProgram {
    pid_t pid = -1;   // -1: it did not start, and `why` says why
    int output = -1;  // the ends this process reads, for Piped streams
    int error = -1;
    std::string why;
};

struct ProgramResult {
    bool ran = false;    // it started (false: not found or not runnable; `error` says why)
    int status = -1;     // its exit status; -1 when a signal ended it or it was killed past its time
    std::string output;  // its standard output
    std::string error;   // its standard error, or why it did not run
};

// The program `name` as found on PATH (a name holding '/' is taken as it is), or nothing.
std::optional<std::string> findProgram(const std::string& name);

StartedProgram startProgram(const ProgramStart& start);

// Reads the started program's piped streams into `output` and `error` (either may be null: that stream is
// read and dropped), each kept up to `longest` bytes, until both close or `deadline` passes; closes them.
// False when the deadline passed first.
bool gatherOutput(StartedProgram& program, std::string* output, std::string* error, size_t longest,
                  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// The program's wait status once it ends, or nothing when `deadline` passes first (it is then still running).
std::optional<int> waitForProgram(pid_t pid,
                                  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// The exit status a wait status holds; -1 when a signal ended the program.
int exitStatus(int waitStatus);

// Starts the program, none of its streams piped, and waits for it to end: its exit status, or -1 when it did
// not start or a signal ended it.
int runToEnd(const ProgramStart& start);

// Runs arguments[0], found on PATH, with the rest as its arguments, reading nothing and its output gathered;
// at most `limit`, then killed.
ProgramResult runOutsideProgram(const std::vector<std::string>& arguments, std::chrono::milliseconds limit);

}  // namespace tolvartool
