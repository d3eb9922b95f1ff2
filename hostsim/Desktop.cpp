#include "hostsim/Desktop.h"

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace hostsim {

namespace {

struct Monitor {
    uint64_t mask;
    TolvarMouseMonitor call;
    void* context;
};

struct DesktopState {
    std::mutex lock;
    std::deque<std::pair<TolvarTask, void*>> tasks;
    std::vector<Monitor> monitors;
};

// Never torn down, like a real host's main queue: tasks and monitors the effect handed over stay reachable
// until the process ends, drained or not.
DesktopState& desktop() {
    static DesktopState* const state = new DesktopState;
    return *state;
}

void postToMainQueue(TolvarTask task, void* context) {
    std::lock_guard guard(desktop().lock);
    desktop().tasks.emplace_back(task, context);
}

void addMouseMonitor(uint64_t mask, TolvarMouseMonitor monitor, void* context) {
    std::lock_guard guard(desktop().lock);
    desktop().monitors.push_back({mask, monitor, context});
}

constexpr TolvarDesktopHost kDesktopHost{postToMainQueue, addMouseMonitor};

}  // namespace

size_t drainMainQueue() {
    std::deque<std::pair<TolvarTask, void*>> ready;
    {
        std::lock_guard guard(desktop().lock);
        ready.swap(desktop().tasks);
    }
    for (const auto& [task, context] : ready) task(context);
    return ready.size();
}

TolvarMouseEvent deliverMouseEvent(TolvarMouseEvent event) {
    std::vector<Monitor> monitors;
    {
        std::lock_guard guard(desktop().lock);
        monitors = desktop().monitors;
    }
    for (const Monitor& monitor : monitors)
        if (event.type >= 0 && event.type < 64 && (monitor.mask >> event.type & 1) != 0) monitor.call(&event, monitor.context);
    return event;
}

size_t mouseMonitorCount() {
    std::lock_guard guard(desktop().lock);
    return desktop().monitors.size();
}

}  // namespace hostsim

// Found by the effect in the process, as it would find the system's frameworks.
extern "C" __attribute__((visibility("default"))) const TolvarDesktopHost* TolvarDesktopHostInterface() {
    return &hostsim::kDesktopHost;
}
