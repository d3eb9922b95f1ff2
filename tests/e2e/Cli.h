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

inline CliRun runTolvar(const std::string& arguments) {
    testHome();
    const std::string command = std::string(TOLVAR_CLI_PATH) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace e2e
