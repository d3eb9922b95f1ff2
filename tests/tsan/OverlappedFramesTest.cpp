// A sequence's frames read, rendered and written at once (two of them read or written side by side): every
// frame read, rendered in frame order and written, at most the bound held, and a failure reported as a run of one step at a time would
// meet it, with nothing left running.
#include "cli/OverlappedFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using tolvartool::FrameSteps;
using tolvartool::Picture;

// What the steps were asked to do, step by step, from any thread.
struct Log {
    std::mutex lock;
    std::vector<long> read, rendered, written;
    std::atomic<int> held{0}, mostHeld{0}, writingNow{0}, mostWriting{0}, readingNow{0},
        mostReading{0};
    void note(std::vector<long>& step, long frame) {
        const std::lock_guard hold(lock);
        step.push_back(frame);
    }
};

void raise(std::atomic<int>& most, int now) {
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
}

// Steps that note what they do and fail where asked (0: never); `pause` slows one step.
FrameSteps notedSteps(Log& log, long readFails, long renderFails, long writeFails, const std::string& slow = "") {
    const auto pause = [slow](const char* step, long frame) {
        if (slow == step || (slow == "mixed" && static_cast<size_t>(frame) % 3 == std::string(step).size() % 3))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    return {
        .read = [&log, readFails, pause](long frame) {
            raise(log.mostReading, ++log.readingNow);
            pause("read", frame);
            --log.readingNow;
            if (frame == readFails) throw std::runtime_error("read " + std::to_string(frame));
            log.note(log.read, frame);
            raise(log.mostHeld, ++log.held);
            Picture picture;
            picture.width = static_cast<int>(frame);
            return picture;
        },
        .render = [&log, renderFails, pause](long frame, Picture& picture) {
            pause("render", frame);
            if (frame == renderFails) throw std::runtime_error("render " + std::to_string(frame));
            EXPECT_EQ(picture.width, frame);
            picture.height = static_cast<int>(frame);
            log.note(log.rendered, frame);
        },
        .write = [&log, writeFails, pause](long frame, const Picture& picture) {
            raise(log.mostWriting, ++log.writingNow);
            pause("write", frame);
            --log.writingNow;
            EXPECT_EQ(picture.height, frame) << "written before it was rendered";
            if (frame == writeFails) throw std::runtime_error("write " + std::to_string(frame));
            log.note(log.written, frame);
            --log.held;
        },
    };
}

std::vector<long> frames(long first, long last) {
    std::vector<long> all;
    for (long frame = first; frame <= last; ++frame) all.push_back(frame);
    return all;
}

}  // namespace

TEST(OverlappedFrames, EveryStepTakesTheFramesInOrderAndAtMostTheBoundAreHeld) {
    for (const int bound : {tolvartool::kFramesInFlight, 1}) {
        for (const std::string slow : {"read", "render", "write", "mixed"}) {
            Log log;
            const Picture last = tolvartool::runFramesOverlapped(3, 14, notedSteps(log, 0, 0, 0, slow), bound);
            const std::string where = slow + ", " + std::to_string(bound) + " in flight";
            EXPECT_EQ(last.width, 14) << where;
            std::sort(log.read.begin(), log.read.end());  // two reads may run in either order
            EXPECT_EQ(log.read, frames(3, 14)) << where;
            EXPECT_EQ(log.rendered, frames(3, 14)) << where;
            std::sort(log.written.begin(), log.written.end());
            EXPECT_EQ(log.written, frames(3, 14)) << where;
            EXPECT_LE(log.mostHeld, bound) << where;
            // Behind slow writes the readers run ahead as far as they may, and two frames are read or written at
            // once where that step is slow: the steps do overlap.
            if (slow == "write") {
                EXPECT_EQ(log.mostHeld, bound) << where;
                EXPECT_EQ(log.mostWriting, std::min(bound, 2)) << where;
            }
            if (slow == "read") {
                EXPECT_EQ(log.mostReading, std::min(bound, 2)) << where;
            }
        }
    }
}

TEST(OverlappedFrames, TheFailureReportedIsTheFirstThatOneStepAtATimeMeets) {
    const struct {
        long readFails, renderFails, writeFails;
        const char* reported;
        long lastWritten;  // the frames before it are all written
    } cases[] = {
        {1, 0, 0, "read 1", 0},         {0, 0, 8, "write 8", 7},        {4, 0, 2, "write 2", 1},
        {0, 3, 2, "write 2", 1},        {0, 2, 3, "render 2", 1},       {3, 2, 0, "render 2", 1},
        {3, 0, 3, "read 3", 2},         {6, 0, 0, "read 6", 5},         {0, 5, 0, "render 5", 4},
    };
    for (const auto& c : cases)
        for (const std::string slow : {"read", "render", "write", "mixed"}) {
            Log log;
            const std::string name = c.reported + std::string(", slow ") + slow;
            try {
                tolvartool::runFramesOverlapped(1, 8, notedSteps(log, c.readFails, c.renderFails, c.writeFails, slow));
                ADD_FAILURE() << name << ": the run succeeded";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), c.reported) << name;
            }
            // Nothing runs once the run has answered.
            std::unique_lock hold(log.lock);
            const size_t read = log.read.size(), written = log.written.size();
            // The other writer may have written a frame after a failed one, which no file shows.
            std::vector<long> before;
            std::copy_if(log.written.begin(), log.written.end(), std::back_inserter(before),
                         [&](long frame) { return frame <= c.lastWritten; });
            std::sort(before.begin(), before.end());
            EXPECT_EQ(before, frames(1, c.lastWritten)) << name;
            hold.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            hold.lock();
            EXPECT_EQ(log.read.size(), read) << name;
            EXPECT_EQ(log.written.size(), written) << name;
        }
}

TEST(OverlappedFrames, OfTwoFailedWritesTheEarlierFrameIsReportedThoughItFailsLater) {
    Log log;
    FrameSteps steps = notedSteps(log, 0, 0, 0);
    steps.write = [](long frame, const Picture&) {
        if (frame == 3) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (frame >= 3) throw std::runtime_error("write " + std::to_string(frame));
    };
    try {
        tolvartool::runFramesOverlapped(1, 8, steps);
        ADD_FAILURE() << "the run succeeded";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "write 3");
    }
}
