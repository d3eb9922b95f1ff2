#include "cli/OverlappedFrames.h"

#include "toolkit/Interruption.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace tolvartool {

namespace {

// A frame between two steps; a step that failed hands on its exception in place of the picture.
struct Handed {
    long frame = 0;
    Picture picture;
    std::exception_ptr failure;
};

// How often the caller's waits look for a signal caught meanwhile.
constexpr std::chrono::milliseconds kSignalLook{20};

// Frames read at once and frames written at once, each by a thread of its own: decoding and encoding a frame
// are most often the slowest steps.
constexpr int kReaders = 2;
constexpr int kWriters = 2;

// What the steps share, under one lock.
struct Road {
    std::mutex lock;
    std::condition_variable changed;
    std::map<long, Handed> read;         // waiting for the render, which takes them in frame order
    std::deque<Handed> rendered;         // waiting for a writer
    long nextRead;                       // the frame the next reader takes
    bool readFailed = false;
    int held = 0;                        // frames being read or waiting or being written
    std::set<long> writing;              // frames being written, taken in frame order
    long written = 0;
    bool stopping = false;
    // The failed write of the earliest frame; it is the one to report once no earlier frame is being written.
    std::optional<std::pair<long, std::exception_ptr>> writeFailure;
    Picture lastPicture;

    explicit Road(long first) : nextRead(first) {}

    // The write failure a run of one step at a time would meet first, once it is known to be the first.
    std::exception_ptr firstWriteFailure() const {
        if (!writeFailure || (!writing.empty() && *writing.begin() < writeFailure->first)) return nullptr;
        return writeFailure->second;
    }

    // Waits on the caller's thread until `ready` holds, acting on a signal caught meanwhile.
    template <typename Ready>
    void waitUntil(std::unique_lock<std::mutex>& hold, Ready ready) {
        while (!ready()) {
            changed.wait_for(hold, kSignalLook);
            stopIfInterrupted();
        }
    }
};

// One of the readers: each takes the next frame to read.
void readFrames(Road& road, long last, const FrameSteps& steps, int framesInFlight) {
    for (;;) {
        long frame;
        {
            std::unique_lock hold(road.lock);
            road.changed.wait(hold, [&] {
                return road.stopping || road.readFailed || road.nextRead > last || road.held < framesInFlight;
            });
            // After a failed read the frames after it are not read: the run ends with that failure.
            if (road.stopping || road.readFailed || road.nextRead > last) return;
            frame = road.nextRead++;
            ++road.held;
        }
        Handed handed{frame, {}, nullptr};
        try {
            handed.picture = steps.read(frame);
        } catch (...) {
            handed.failure = std::current_exception();
        }
        {
            const std::lock_guard hold(road.lock);
            if (handed.failure) road.readFailed = true;
            road.read.emplace(frame, std::move(handed));
        }
        road.changed.notify_all();
    }
}

// One of the writers: each takes the next rendered frame, so writes start in frame order.
void writeFrames(Road& road, long last, const FrameSteps& steps) {
    for (;;) {
        Handed handed;
        {
            std::unique_lock hold(road.lock);
            road.changed.wait(hold, [&] { return road.stopping || road.writeFailure || !road.rendered.empty(); });
            // After a failed write the frames after it are not written: the run ends with that failure.
            if (road.stopping || road.writeFailure) return;
            handed = std::move(road.rendered.front());
            road.rendered.pop_front();
            road.writing.insert(handed.frame);
        }
        try {
            steps.write(handed.frame, handed.picture);
        } catch (...) {
            handed.failure = std::current_exception();
        }
        {
            const std::lock_guard hold(road.lock);
            road.writing.erase(handed.frame);
            --road.held;
            if (!handed.failure) ++road.written;
            else if (!road.writeFailure || handed.frame < road.writeFailure->first)
                road.writeFailure.emplace(handed.frame, handed.failure);
            if (handed.frame == last) road.lastPicture = std::move(handed.picture);
        }
        road.changed.notify_all();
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
    std::vector<std::jthread> readers, writers;
    for (int i = 0; i < kReaders; ++i) readers.emplace_back([&] { readFrames(road, last, steps, framesInFlight); });
    for (int i = 0; i < kWriters; ++i) writers.emplace_back([&] { writeFrames(road, last, steps); });
    const StopOnExit stop{road};

    for (long frame = first; frame <= last; ++frame) {
        Handed handed;
        {
            std::unique_lock hold(road.lock);
            road.waitUntil(hold, [&] { return road.read.contains(frame) || road.firstWriteFailure(); });
            // An earlier frame's failed write comes before anything of this frame.
            if (const auto failure = road.firstWriteFailure()) std::rethrow_exception(failure);
            handed = std::move(road.read.extract(frame).mapped());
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
            road.waitUntil(hold, [&] {
                return (road.rendered.empty() && road.writing.empty()) || road.firstWriteFailure();
            });
            if (const auto failure = road.firstWriteFailure()) std::rethrow_exception(failure);
            throw;
        }
        {
            const std::lock_guard hold(road.lock);
            road.rendered.push_back(std::move(handed));
        }
        road.changed.notify_all();
    }
    std::unique_lock hold(road.lock);
    road.waitUntil(hold, [&] { return road.written == last - first + 1 || road.firstWriteFailure(); });
    if (const auto failure = road.firstWriteFailure()) std::rethrow_exception(failure);
    return std::move(road.lastPicture);
}

}  // namespace tolvartool
