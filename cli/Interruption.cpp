/*
 * Notes a signal in a flag and acts on it later, outside the handler. runWatched keeps a watch
 * while the body runs, and the body polls through stopIfInterrupted, whose exception unwinds it.
 * Only then does the process end by that same signal.
 */
#include "cli/Interruption.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>

namespace tolvarcli {

namespace {

constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t caught = 0;
// One set for the process, so watches must not overlap: a second would overwrite the handlers
// saved by the first.
struct sigaction previous[sizeof kWatched / sizeof kWatched[0]];

extern "C" void noteSignal(int number) { caught = number; }

}  // namespace

InterruptionWatch::InterruptionWatch() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    action.sa_flags = SA_RESETHAND;  // the second signal takes its default action
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kWatched); ++i) ::sigaction(kWatched[i], &action, &previous[i]);
}

InterruptionWatch::~InterruptionWatch() {
    for (size_t i = 0; i < std::size(kWatched); ++i) ::sigaction(kWatched[i], &previous[i], nullptr);
}

int pendingSignal() { return caught; }

void stopIfInterrupted() {
    if (caught != 0) throw Interrupted{caught};
}

void endByPendingSignal() {
    const int number = caught != 0 ? caught : SIGTERM;
    ::signal(number, SIG_DFL);
    ::raise(number);
    // Used only if raise returns; SIGINT, number 2, then gives status 130.
    std::_Exit(128 + number);
}

int runWatched(const char* command, const std::function<int()>& body) {
    const InterruptionWatch watch;
    int status = 2;
    try {
        status = body();
    } catch (const Interrupted&) {
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvar %s: %s\n", command, error.what());
    }
    // A signal outranks the body's result, even when the body finished normally.
    if (pendingSignal() == 0) return status;
    std::fprintf(stderr, "\ntolvar %s: interrupted\n", command);
    endByPendingSignal();
}

}  // namespace tolvarcli
