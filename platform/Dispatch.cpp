/*
 * Spreads loop iterations over oneTBB's workers and keeps posted tasks in mutex-guarded queues,
 * one run by whoever calls drain, the other by a thread the queue owns. A timer thread posts into
 * such a serial queue at a fixed period. Both queues run a task with their lock released, so a
 * task may post more work.
 */
#include "platform/Dispatch.h"

#include <tbb/parallel_for.h>

namespace tolvar::platform {

void parallelFor(size_t count, const std::function<void(size_t)>& body) {
    if (count == 0) return;
    tbb::parallel_for(size_t{0}, count, [&body](size_t i) { body(i); });
}

MainQueue& MainQueue::instance() {
    static MainQueue queue;
    return queue;
}

void MainQueue::post(std::function<void()> task) {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
}

size_t MainQueue::drain() {
    // The whole queue is swapped out, so anything a task posts to it meanwhile waits for the next
    // drain.
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard guard(lock_);
        ready.swap(tasks_);
    }
    for (auto& task : ready) task();
    return ready.size();
}

SerialQueue::SerialQueue() : worker_([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void SerialQueue::post(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
}

void SerialQueue::flush() {
    std::mutex doneLock;
    std::condition_variable doneWake;
    bool done = false;
    post([&] {
        // Notifying under the lock keeps flush from returning and destroying these locals while
        // they are in use. A task on this same queue must not call flush: it would wait for
        // itself.
        std::lock_guard guard(doneLock);
        done = true;
        doneWake.notify_all();
    });
    std::unique_lock wait(doneLock);
    doneWake.wait(wait, [&] { return done; });
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock wait(lock_);
            wake_.wait(wait, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping, and everything posted has run
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

// The first post comes after one full period. A task already posted still runs after cancel.
RepeatingTimer::RepeatingTimer(SerialQueue& queue, std::chrono::milliseconds period, std::function<void()> task)
    : ticker_([this, &queue, period, task = std::move(task)] {
          std::unique_lock wait(lock_);
          while (!wake_.wait_for(wait, period, [this] { return cancelled_; })) queue.post(task);
      }) {}

RepeatingTimer::~RepeatingTimer() {
    cancel();
    ticker_.join();
}

void RepeatingTimer::cancel() {
    {
        std::lock_guard guard(lock_);
        cancelled_ = true;
    }
    wake_.notify_all();
}

}  // namespace tolvar::platform
