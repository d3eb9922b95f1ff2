// A private X server for tests that need a display: Xvfb on a free display number, DISPLAY pointed at
// it for the life of the object. It keeps its state when the last client leaves (xsetroot, xdotool).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

extern char** environ;

namespace testsupport {

inline bool toolInstalled(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class Xvfb {
public:
    // Starts the server; ok() tells whether it came up.
    Xvfb() {
        if (!toolInstalled("Xvfb")) return;
        int ready[2];
        if (::pipe(ready) != 0) return;
        const std::string fd = std::to_string(ready[1]);
        const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset", nullptr};
        if (::posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = -1;
        ::close(ready[1]);
        char number[32] = {};
        size_t got = 0;
        while (pid_ > 0 && got + 1 < sizeof number) {
            const ssize_t n = ::read(ready[0], number + got, sizeof number - 1 - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (number[got - 1] == '\n') break;
        }
        ::close(ready[0]);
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
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::optional<std::string> previousDisplay_;
};

// Runs a command line with the test's environment; true when it exits with 0.
inline bool run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

}  // namespace testsupport

// Skips the test, saying why, when a tool the test drives is not installed (scripts/setup installs them).
#define SKIP_WITHOUT_TOOL(name)                                                                         \
    if (!testsupport::toolInstalled(name)) GTEST_SKIP() << (name) << " is not installed (scripts/setup installs it)"
