// A private X server for tests that need a display: Xvfb on a free display number, DISPLAY pointed at
// it for the life of the object. It keeps its state when the last client leaves (xsetroot, xdotool).
#pragma once

#include "toolkit/OutsideProgram.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace testsupport {

inline bool toolInstalled(const std::string& name) { return tolvartool::findProgram(name).has_value(); }

class Xvfb {
public:
    // Starts the server; ok() tells whether it came up.
    Xvfb() {
        if (!toolInstalled("Xvfb")) return;
        // The server says its display number on its standard output, kept open while it runs.
        tolvartool::StartedProgram server = tolvartool::startProgram(
            {{"Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset"},
             tolvartool::Destination::piped(), tolvartool::Destination::inherited()});
        pid_ = server.pid;
        said_ = server.output;
        char number[32] = {};
        size_t got = 0;
        while (pid_ > 0 && got + 1 < sizeof number) {
            const ssize_t n = ::read(said_, number + got, sizeof number - 1 - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (number[got - 1] == '\n') break;
        }
        if (got == 0) return;
        display_ = ":" + std::string(number, number[got - 1] == '\n' ? got - 1 : got);
        const char* previous = std::getenv("DISPLAY");
        if (previous != nullptr) previousDisplay_ = previous;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }
    ~Xvfb() {
        if (previousDisplay_) ::setenv("DISPLAY", previousDisplay_->c_str(), 1);
        else ::unsetenv("DISPLAY");
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            tolvartool::waitForProgram(pid_);
        }
        if (said_ >= 0) ::close(said_);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    int said_ = -1;  // the server's standard output
    std::string display_;
    std::optional<std::string> previousDisplay_;
};

// Runs a command line with the test's environment; true when it exits with 0.
inline bool run(const std::string& command) {
    using tolvartool::Destination;
    return tolvartool::runToEnd({{"/bin/sh", "-c", command}, Destination::discarded(), Destination::discarded(), true}) == 0;
}

// Where xdotool says the pointer is, as its lines X=, Y=, SCREEN= and WINDOW=.
inline std::string pointerLocation() {
    return tolvartool::runOutsideProgram({"xdotool", "getmouselocation", "--shell"}, std::chrono::seconds(30)).output;
}

}  // namespace testsupport

// Skips the test, saying why, when a tool the test drives is not installed (scripts/setup installs them).
#define SKIP_WITHOUT_TOOL(name)                                                                         \
    if (!testsupport::toolInstalled(name)) GTEST_SKIP() << (name) << " is not installed (scripts/setup installs it)"
