#include "toolkit/Interruption.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>

namespace tolvartool {

namespace {

// A closed pipe (the reader of our output gone) ends a command as a closed terminal does. Every further write
// to that pipe raises it again, so it stays caught rather than taking its default action the second time.
constexpr int kWatched[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
volatile sig_atomic_t caught = 0;
struct sigaction previous[sizeof kWatched / sizeof kWatched[0]];

extern "C" void noteSignal(int number) {
    if (caught == 0) caught = number;  // the first signal is the one the process ends by
}

}  // namespace

InterruptionWatch::InterruptionWatch() {
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kWatched); ++i) {
        // A second Ctrl-C (or termination request) takes its default action.
        action.sa_flags = kWatched[i] == SIGPIPE ? 0 : SA_RESETHAND;
        ::sigaction(kWatched[i], &action, &previous[i]);
    }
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
    if (pendingSignal() == 0) return status;
    std::fprintf(stderr, "\ntolvar %s: interrupted\n", command);
    endByPendingSignal();
}

}  // namespace tolvartool
