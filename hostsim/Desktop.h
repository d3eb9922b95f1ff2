// The desktop side of our host process: the main queue the effect posts to and the mouse monitors it
// installs (sdk/DesktopHost.h). Whoever drains the queue plays the main thread.
#pragma once

#include "sdk/DesktopHost.h"

#include <cstddef>

namespace hostsim {

// Runs every task posted so far, in order, on the calling thread; returns how many ran.
size_t drainMainQueue();

// Hands an event through every monitor whose mask takes its type; returns the event the host would
// then handle.
TolvarMouseEvent deliverMouseEvent(TolvarMouseEvent event);

// How many mouse monitors have been installed in this process.
size_t mouseMonitorCount();

}  // namespace hostsim
