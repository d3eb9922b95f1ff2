// Ctrl-C, a closed terminal, a closed pipe or a termination request during a command: the signal is noted and
// acted on between steps (and ends every wait for an answer at once), so every temporary file and folder is
// removed on the way out; a second Ctrl-C, hang-up or termination request ends the process at once.
#pragma once

#include <functional>

namespace tolvartool {

class InterruptionWatch {
public:
    InterruptionWatch();   // catches SIGINT, SIGTERM, SIGHUP and SIGPIPE
    ~InterruptionWatch();  // restores the handlers found
    InterruptionWatch(const InterruptionWatch&) = delete;
    InterruptionWatch& operator=(const InterruptionWatch&) = delete;
};

// The signal caught since the watch began, or 0.
int pendingSignal();

// Throws when a signal is pending; the caller's clean-up runs as the exception unwinds.
void stopIfInterrupted();

struct Interrupted {
    int signal;
};

// After the clean-up: ends the process by the caught signal itself, so the caller sees the usual status.
[[noreturn]] void endByPendingSignal();

// Runs a command's body under a watch: a signal ends it at the body's next stopIfInterrupted() or at its
// end, after its private folder and temporary files are removed, with one line naming the command. An error
// the body throws is that one line, "tolvar COMMAND: why", and status 2.
int runWatched(const char* command, const std::function<int()>& body);

}  // namespace tolvartool
