// Runs the built tolvar command with the test's HOME and collects its exit status and output.
#pragma once

#include "tests/e2e/Env.h"
#include "toolkit/OutsideProgram.h"

#include <string>

namespace e2e {

struct CliRun {
    int status;
    std::string output;  // standard output and standard error together
};

// Any shell command line, with the test's HOME.
inline CliRun runCommand(const std::string& commandLine) {
    using tolvartool::Destination;
    testHome();
    tolvartool::StartedProgram shell = tolvartool::startProgram(
        {{"/bin/sh", "-c", commandLine}, Destination::piped(), Destination::withOutput(), true});
    std::string output;
    tolvartool::gatherOutput(shell, &output, nullptr, std::string::npos);
    const auto status = shell.pid < 0 ? std::nullopt : tolvartool::waitForProgram(shell.pid);
    return {status ? tolvartool::exitStatus(*status) : -1, output};
}

inline CliRun runTolvar(const std::string& arguments) { return runCommand(std::string(TOLVAR_CLI_PATH) + " " + arguments); }

}  // namespace e2e
