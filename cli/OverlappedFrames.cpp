#include "cli/OverlappedFrames.h"

#include "cli/Interruption.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace tolvarcli {

namespace {

// A frame between two steps; a step that failed hands on its exception in place of the picture.
struct Handed {
    long frame = 0;
    Picture picture;
    std::exception_ptr failure;
};

// How often the caller's waits look for a signal caught meanwhile.
constexpr std::chrono::milliseconds kSignalLook{20};

// What the three steps share, under one lock.
struct Road {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Handed> read, rendered;  // waiting for the render, waiting for the writer
    int held = 0;                        // frames being read or waiting or being written
    bool writing = false;
    bool stopping = false;
    std::exception_ptr writeFailure;
    long lastWritten;
    Picture lastPicture;

    explicit Road(long first) : lastWritten(first - 1) {}

    // Waits on the caller's thread until `ready` holds, acting on a signal caught meanwhile.
    template <typename Ready>
    void waitUntil(std::unique_lock<std::mutex>& hold, Ready ready) {
        while (!ready()) {
            changed.wait_for(hold, kSignalLook);
            stopIfInterrupted();
        }
    }
};

void readFrames(Road& road, long first, long last, const FrameSteps& steps, int framesInFlight) {
    for (long frame = first; frame <= last; ++frame) {
        {
            std::unique_lock hold(road.lock);
            road.changed.wait(hold, [&] { return road.stopping || road.held < framesInFlight; });
            if (road.stopping) return;
            ++road.held;
        }
        Handed handed{frame, {}, nullptr};
        try {
            handed.picture = steps.read(frame);
        } catch (...) {
            handed.failure = std::current_exception();
        }
        const bool failed = handed.failure != nullptr;
        {
            const std::lock_guard hold(road.lock);
            road.read.push_back(std::move(handed));
        }
        road.changed.notify_all();
        if (failed) return;
    }
}

void writeFrames(Road& road, long last, const FrameSteps& steps) {
    for (;;) {
        Handed handed;
        {
            std::unique_lock hold(road.lock);
            road.changed.wait(hold, [&] { return road.stopping || !road.rendered.empty(); });
            if (road.stopping) return;
            handed = std::move(road.rendered.front());
            road.rendered.pop_front();
            road.writing = true;
        }
        try {
            steps.write(handed.frame, handed.picture);
        } catch (...) {
            handed.failure = std::current_exception();
        }
        {
            const std::lock_guard hold(road.lock);
            road.writing = false;
            --road.held;
            if (handed.failure) road.writeFailure = handed.failure;
            else road.lastWritten = handed.frame;
            if (handed.frame == last) road.lastPicture = std::move(handed.picture);
        }
        road.changed.notify_all();
        if (handed.failure) return;
    }
}

// Stops the steps' threads as the run ends, however it ends; they are joined after this.
struct StopOnExit {
    Road& road;
    ~StopOnExit() {
        {
            const std::lock_guard hold(road.lock);
            road.stopping = true;
        }
        road.changed.notify_all();
    }
};

}  // namespace

Picture runFramesOverlapped(long first, long last, const FrameSteps& steps, int framesInFlight) {
    Road road(first);
    const std::jthread reader([&] { readFrames(road, first, last, steps, framesInFlight); });
    const std::jthread writer([&] { writeFrames(road, last, steps); });
    const StopOnExit stop{road};

    for (long frame = first; frame <= last; ++frame) {
        Handed handed;
        {
            std::unique_lock hold(road.lock);
            road.waitUntil(hold, [&] { return !road.read.empty() || road.writeFailure; });
            // An earlier frame's failed write comes before anything of this frame.
            if (road.writeFailure) std::rethrow_exception(road.writeFailure);
            handed = std::move(road.read.front());
            road.read.pop_front();
        }
        try {
            if (handed.failure) std::rethrow_exception(handed.failure);
            stopIfInterrupted();
            steps.render(frame, handed.picture);
            stopIfInterrupted();
        } catch (const Interrupted&) {
            throw;
        } catch (...) {
            // The frames before this one are written first, as one step at a time would have: a failure among
            // them is the one to report.
            std::unique_lock hold(road.lock);
            road.waitUntil(hold, [&] { return (road.rendered.empty() && !road.writing) || road.writeFailure; });
            if (road.writeFailure) std::rethrow_exception(road.writeFailure);
            throw;
        }
        {
            const std::lock_guard hold(road.lock);
            road.rendered.push_back(std::move(handed));
        }
        road.changed.notify_all();
    }
    std::unique_lock hold(road.lock);
    road.waitUntil(hold, [&] { return road.lastWritten == last || road.writeFailure; });
    if (road.writeFailure) std::rethrow_exception(road.writeFailure);
    return std::move(road.lastPicture);
}

}  // namespace tolvarcli
