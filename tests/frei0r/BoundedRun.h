// Every run of an outside program in the tests (ffmpeg, melt, gst-launch-1.0, gst-inspect-1.0) goes through
// runBounded: it is stopped when it outlives a time limit and run once more, since melt now and then hangs
// at the end of a run whatever filter it holds; a second hang fails the test, naming the program.
#pragma once

#include "tests/e2e/Cli.h"
#include "toolkit/OutsideProgram.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace frei0rtest {

constexpr std::chrono::seconds kOutsideRunLimit{30};

// The program a shell command line runs: its first word that is no VARIABLE=value.
inline std::string programOf(const std::string& commandLine) {
    size_t start = 0;
    while (start < commandLine.size()) {
        const size_t end = commandLine.find(' ', start);
        const std::string word = commandLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!word.empty() && word.find('=') == std::string::npos) return word;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return commandLine;
}

namespace detail {

// One run in its own process group, so that a stop also reaches whatever the program started. The
// status is -1 when the program was stopped, and a signal's number above 128 when one ended it.
inline e2e::CliRun runOnce(const std::string& commandLine, std::chrono::seconds limit) {
    using tolvartool::Destination;
    e2e::testHome();
    tolvartool::StartedProgram program = tolvartool::startProgram(
        {{"/bin/sh", "-c", commandLine}, Destination::piped(), Destination::withOutput(), true, true});
    if (program.pid < 0) return {-1, "cannot start the program: " + program.why};
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The output closes just before the program ends; a program that hangs after that is stopped too.
    const bool closed = tolvartool::gatherOutput(program, &output, nullptr, std::string::npos, deadline);
    const auto status = closed ? tolvartool::waitForProgram(program.pid, deadline) : std::nullopt;
    if (status) return {WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status), output};
    ::kill(-program.pid, SIGKILL);
    tolvartool::waitForProgram(program.pid);
    return {-1, output};
}

}  // namespace detail

// A shell command line, with the test's HOME; standard output and standard error together.
inline e2e::CliRun runBounded(const std::string& commandLine, std::chrono::seconds limit = kOutsideRunLimit) {
    const std::string program = programOf(commandLine);
    e2e::CliRun run = detail::runOnce(commandLine, limit);
    if (run.status != -1) return run;
    std::cerr << program << " did not end within " << limit.count() << " s and was stopped; running it once more\n";
    run = detail::runOnce(commandLine, limit);
    if (run.status == -1) {
        ADD_FAILURE() << program << " did not end within " << limit.count() << " s, twice: " << commandLine;
        run.output = program + " hung twice\n" + run.output;
    }
    return run;
}

}  // namespace frei0rtest
