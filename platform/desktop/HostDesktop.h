// The host's main queue and mouse monitors, when the host offers them (see sdk/DesktopHost.h).
#pragma once

#include "sdk/DesktopHost.h"

#include <functional>

namespace tolvar::platform {

// Runs task on the main thread: the host's main queue when it offers one, else the process's own
// MainQueue, which whoever drives the process drains.
void postToMain(std::function<void()> task);

// Installs a local monitor of the host's mouse events for the life of the process. Returns false when
// the host offers no monitors (no events will ever arrive).
bool addMouseMonitor(uint64_t mask, std::function<void(TolvarMouseEvent&)> monitor);

// Keeps this module loaded until the process ends, so threads and callbacks it has handed out never
// outlive its code. Safe to call more than once.
void keepModuleLoaded();

}  // namespace tolvar::platform
