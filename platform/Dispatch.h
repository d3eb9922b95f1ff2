// Work queues standing in for the platform's: a parallel loop over rows, a main queue the host drains,
// serial queues and a repeating timer.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tolvar::platform {

// Runs body(i) for every i in [0, count) on the global concurrent pool; returns when every
// iteration has finished, which is the only ordering between passes.
void parallelFor(size_t count, const std::function<void(size_t)>& body);

// Tasks for the main thread; the host (or a test) drains them.
class MainQueue {
public:
    static MainQueue& instance();
    void post(std::function<void()> task);
    // Runs every task queued so far on the calling thread; returns how many ran.
    size_t drain();

private:
    std::mutex lock_;
    std::deque<std::function<void()>> tasks_;
};

// Runs tasks one at a time, in order, on a thread of its own.
class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> task);
    // Blocks until every task posted before the call has run.
    void flush();

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::thread worker_;
};

// Calls a task on a serial queue every period until cancelled or destroyed.
class RepeatingTimer {
public:
    RepeatingTimer(SerialQueue& queue, std::chrono::milliseconds period, std::function<void()> task);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    void cancel();

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool cancelled_ = false;
    std::thread ticker_;
};

}  // namespace tolvar::platform
