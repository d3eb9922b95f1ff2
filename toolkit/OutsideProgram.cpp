/*
 * Starts a program with posix_spawn, drains its pipes and collects its wait status, in that order.
 * startProgram hands its caller a pid and the read ends of the pipes; gatherOutput closes those
 * ends, and waitForProgram reaps the pid. Draining has to come before an unlimited wait, since a
 * program blocks once a pipe nobody reads is full. runToEnd and runOutsideProgram chain the steps
 * for callers who want just the outcome.
 */
#include "toolkit/OutsideProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace tolvartool {

namespace {

constexpr size_t kLongestOutput = size_t{1} << 20;  // a program's answer beyond this is cut

bool runnable(const std::string& path) {
    struct stat status {};
    // The type is tested too, because X_OK also holds for a folder that may be searched.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The -1 left behind makes a second call, or one on a pipe never made, do nothing.
void closeEnd(int& end) {
    if (end >= 0) ::close(end);
    end = -1;
}

// Sends standard stream `target` where `destination` says; `pipeEnd` is the write end of its pipe when piped.
void direct(posix_spawn_file_actions_t& actions, int target, const Destination& destination, int pipeEnd) {
    switch (destination.kind) {
    case Destination::Kind::Discarded:
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        break;
    case Destination::Kind::Piped:
        // The copy does not inherit close-on-exec, so it stays open in the program although the
        // pipe's own ends do not.
        posix_spawn_file_actions_adddup2(&actions, pipeEnd, target);
        break;
    case Destination::Kind::Inherited:
        break;
    case Destination::Kind::Descriptor:
        posix_spawn_file_actions_adddup2(&actions, destination.descriptor, target);
        break;
    case Destination::Kind::File:
        posix_spawn_file_actions_addopen(&actions, target, destination.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
    case Destination::Kind::Output:
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, target);
        break;
    }
}

}  // namespace

std::optional<std::string> findProgram(const std::string& name) {
    if (name.find('/') != std::string::npos) return runnable(name) ? std::optional(name) : std::nullopt;
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    // `<=` gives the empty entry after a trailing colon its turn: "/bin:" tries /bin, then, at
    // start 5, the current folder, which is what an empty entry means.
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (const std::string candidate = folder + "/" + name; runnable(candidate)) return candidate;
        start = end + 1;
    }
    return std::nullopt;
}

StartedProgram startProgram(const ProgramStart& start) {
    StartedProgram started;
    const auto program = start.arguments.empty() ? std::nullopt : findProgram(start.arguments[0]);
    if (!program) {
        started.why = (start.arguments.empty() ? std::string("no program") : start.arguments[0]) + " is not on PATH";
        return started;
    }
    std::vector<char*> argv;
    // These point into start.arguments, which must stay unchanged until the spawn; posix_spawn
    // does not write to them.
    for (const auto& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const Destination* destinations[2] = {&start.output, &start.error};
    int ends[2][2] = {{-1, -1}, {-1, -1}};  // the output's and the error's pipes, when piped
    for (int i = 0; i < 2; ++i)
        if (destinations[i]->kind == Destination::Kind::Piped && ::pipe2(ends[i], O_CLOEXEC) != 0) {
            // Read before the closes below, which may change errno. The first pipe may already be
            // open when the second fails.
            started.why = std::strerror(errno);
            for (auto& pipe : ends) {
                closeEnd(pipe[0]);
                closeEnd(pipe[1]);
            }
            return started;
        }
    // The child carries these actions out in the order added: the streams are placed while the
    // pipe ends are still open, and the rest is closed last.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!start.readsInput) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Output goes before error, as Kind::Output copies descriptor 1 as it stands by then.
    direct(actions, STDOUT_FILENO, start.output, ends[0][1]);
    direct(actions, STDERR_FILENO, start.error, ends[1][1]);
    // Nothing else of this process's: a file another thread has open at this moment is not marked close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The program starts with the signals' usual actions, whatever this process catches or ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t usual;
    sigemptyset(&usual);
    // A caught signal returns to its default at exec anyway, but an ignored one would stay
    // ignored.
    for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&usual, number);
    posix_spawnattr_setsigdefault(&attributes, &usual);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | (start.ownGroup ? POSIX_SPAWN_SETPGROUP : 0));
    // 0 asks for a new group numbered by the child's own pid; it counts only when the SETPGROUP
    // flag is set.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program->c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // A reader sees the end of a pipe only once every write end is closed, so keeping these would
    // leave gatherOutput waiting after the program has ended.
    closeEnd(ends[0][1]);
    closeEnd(ends[1][1]);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        closeEnd(ends[0][0]);
        closeEnd(ends[1][0]);
        started.why = "cannot run " + *program + ": " + std::strerror(spawned);
        return started;
    }
    started.pid = child;
    started.output = ends[0][0];
    started.error = ends[1][0];
    return started;
}

bool gatherOutput(StartedProgram& program, std::string* output, std::string* error, size_t longest,
                  std::chrono::steady_clock::time_point deadline) {
    // Both are watched together, so that neither pipe fills while the other is being read. poll
    // skips a negative descriptor, which covers streams that were not piped.
    pollfd ends[2] = {{program.output, POLLIN, 0}, {program.error, POLLIN, 0}};
    std::string* into[2] = {output, error};
    bool whole = true;
    for (int open = (ends[0].fd >= 0) + (ends[1].fd >= 0); open > 0;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            whole = false;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // Waits at most a second per round, since the time left to a far deadline would not fit
        // poll's int.
        if (::poll(ends, 2, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            char block[4096];
            const ssize_t got = ::read(ends[i].fd, block, sizeof block);
            if (got < 0 && errno == EINTR) continue;
            // 0 is the end of the stream; a read error closes it in the same way.
            if (got <= 0) {
                ::close(ends[i].fd);
                ends[i].fd = -1;
                --open;
            } else if (into[i] != nullptr && into[i]->size() < longest) {
                // With a limit of 10000 and 8192 bytes held, a block of 4096 adds 1808. Later
                // blocks are still read but dropped, so the program can go on writing.
                into[i]->append(block, std::min(static_cast<size_t>(got), longest - into[i]->size()));
            }
        }
    }
    for (const pollfd& end : ends)
        if (end.fd >= 0) ::close(end.fd);
    program.output = program.error = -1;
    return whole;
}

std::optional<int> waitForProgram(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    // With no deadline waitpid simply blocks; otherwise it is asked again every 5 ms.
    const bool bounded = deadline != std::chrono::steady_clock::time_point::max();
    int status = 0;
    for (;;) {
        const pid_t reaped = ::waitpid(pid, &status, bounded ? WNOHANG : 0);
        if (reaped == pid) return status;
        // Also nothing when the pid is not a child of this process or was already reaped.
        if (reaped < 0 && errno != EINTR) return std::nullopt;
        if (reaped == 0) {
            // Checked after waitpid, so a program that has already ended gives its status even
            // when the deadline is past.
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

// An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
int exitStatus(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

// A Destination is Piped by default, so the caller must set both streams: no pipe is read here.
int runToEnd(const ProgramStart& start) {
    const StartedProgram program = startProgram(start);
    const auto status = program.pid < 0 ? std::nullopt : waitForProgram(program.pid);
    return status ? exitStatus(*status) : -1;
}

ProgramResult runOutsideProgram(const std::vector<std::string>& arguments, std::chrono::milliseconds limit) {
    ProgramResult result;
    // The empty destinations mean Piped, and readsInput stays false.
    StartedProgram program = startProgram({arguments, {}, {}});
    if (program.pid < 0) {
        result.error = program.why;
        return result;
    }
    result.ran = true;
    const bool whole =
        gatherOutput(program, &result.output, &result.error, kLongestOutput, std::chrono::steady_clock::now() + limit);
    // Must come before the wait, which has no limit of its own.
    if (!whole) ::kill(program.pid, SIGKILL);
    const auto status = waitForProgram(program.pid);
    // Replaces whatever standard error was gathered; the output so far is kept and the status
    // stays -1. Whole seconds are shown: 2500 ms reads "2 s".
    if (!whole) result.error = arguments[0] + " did not answer within " + std::to_string(limit.count() / 1000) + " s";
    else if (status) result.status = exitStatus(*status);
    return result;
}

}  // namespace tolvartool
