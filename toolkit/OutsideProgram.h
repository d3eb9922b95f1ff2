// Another program run by the tool and waited for, with its output gathered: started from its argument list
// (never through a shell, so no name a user gave is read as anything but one argument), reading nothing, and
// killed when it runs past its time.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tolvarcli {

struct ProgramResult {
    bool ran = false;    // it started (false: not found or not runnable; `error` says why)
    int status = -1;     // its exit status; -1 when a signal ended it or it was killed past its time
    std::string output;  // its standard output
    std::string error;   // its standard error, or why it did not run
};

// The program `name` as found on PATH (a name holding '/' is taken as it is), or nothing.
std::optional<std::string> findProgram(const std::string& name);

// Runs arguments[0], found on PATH, with the rest as its arguments; at most `limit`, then killed.
ProgramResult runOutsideProgram(const std::vector<std::string>& arguments, std::chrono::milliseconds limit);

}  // namespace tolvarcli
