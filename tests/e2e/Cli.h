// Runs the built tolvar command with the test's HOME and collects its exit status and output.
#pragma once

#include "tests/e2e/Env.h"

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace e2e {

struct CliRun {
    int status;
    std::string output;  // standard output and standard error together
};

// Any shell command line, with the test's HOME.
inline CliRun runCommand(const std::string& commandLine) {
    testHome();
    const std::string command = commandLine + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

inline CliRun runTolvar(const std::string& arguments) { return runCommand(std::string(TOLVAR_CLI_PATH) + " " + arguments); }

}  // namespace e2e
