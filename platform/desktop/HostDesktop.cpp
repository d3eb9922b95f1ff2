/*
 * Passes tasks and mouse monitors to the host through functions found by symbol at run time.
 * Without them, tasks go to the process's own MainQueue and monitors are refused. A callable
 * crosses to the host as a heap pointer, paired with a plain function that casts it back.
 */
#include "platform/desktop/HostDesktop.h"

#include "platform/Dispatch.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>

namespace tolvar::platform {

namespace {

const TolvarDesktopHost* hostDesktop() {
    // Looked up once and remembered, a null result included.
    static const TolvarDesktopHost* const host = []() -> const TolvarDesktopHost* {
        void* symbol = ::dlsym(RTLD_DEFAULT, kTolvarDesktopHostSymbol);
        return symbol == nullptr ? nullptr : reinterpret_cast<TolvarDesktopHostInterfaceFunc>(symbol)();
    }();
    return host;
}

void runPostedTask(void* context) {
    // Takes over the task allocated in postToMain and frees it after the run, even if it throws,
    // so the host must call this once per post.
    const std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(context));
    (*task)();
}

// Only borrows the monitor, which has to survive for the next event.
void runMonitor(TolvarMouseEvent* event, void* context) {
    (*static_cast<std::function<void(TolvarMouseEvent&)>*>(context))(*event);
}

}  // namespace

void postToMain(std::function<void()> task) {
    const TolvarDesktopHost* host = hostDesktop();
    if (host == nullptr || host->postToMainQueue == nullptr) {
        MainQueue::instance().post(std::move(task));
        return;
    }
    keepModuleLoaded();  // the host holds the task, and so our code, until it drains its queue
    host->postToMainQueue(runPostedTask, new std::function<void()>(std::move(task)));
}

bool addMouseMonitor(uint64_t mask, std::function<void(TolvarMouseEvent&)> monitor) {
    const TolvarDesktopHost* host = hostDesktop();
    if (host == nullptr || host->addMouseMonitor == nullptr) return false;
    keepModuleLoaded();
    // Kept for the life of the process, as the host keeps the monitor.
    host->addMouseMonitor(mask, runMonitor, new std::function<void(TolvarMouseEvent&)>(std::move(monitor)));
    return true;
}

void keepModuleLoaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        Dl_info self{};
        static const int anchor = 0;
        // The address of a static in this module leads dladdr to the module's own file.
        // RTLD_NOLOAD then loads nothing new and just adds RTLD_NODELETE to the copy already in
        // memory.
        if (::dladdr(&anchor, &self) != 0 && self.dli_fname != nullptr)
            ::dlopen(self.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    });
}

}  // namespace tolvar::platform
