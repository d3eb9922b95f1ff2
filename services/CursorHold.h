// Geared left-button drags in Premiere Pro: a fresh gear file from the companion makes the next drag
// move a virtual cursor by the mouse's movement times the gear, and the host sees that position.
#pragma once

#include "platform/desktop/Pointer.h"
#include "services/CompanionRequests.h"
#include "sdk/DesktopHost.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvar {

constexpr double kGearFileMaxAgeSeconds = 2.5;  // written at most this long before the mouse-down
constexpr double kGearFileMaxLeadSeconds = 5;   // or this long after it: clocks of processes may differ
// The gears of HOME's gear file when it is a fresh regular file and reads, at the given wall-clock time.
std::optional<Gears> readGearFile(const std::string& path, double nowSeconds);

// The drag under way; touched on the main thread only.
struct HoldState {
    bool active = false;
    double g1 = 1, g2 = 1;
    double x = 0, y = 0;  // the virtual cursor on the desktop, origin top-left of the main display, y down
};

class CursorHold {
public:
    explicit CursorHold(platform::Pointer& pointer) : pointer_(pointer) {}

    // The event the host shall receive for a left-button event.
    TolvarMouseEvent holdMonitor(const TolvarMouseEvent& event);
    const HoldState& state() const { return state_; }

private:
    platform::Pointer& pointer_;
    HoldState state_;
};

// A copy of a mouse event at desktop position (x, y), in the first screen's bottom-left coordinates
// and, for an event of a window, the window's; the event itself when there is no screen.
TolvarMouseEvent retargetMouseEvent(const TolvarMouseEvent& event, double x, double y,
                                    const std::vector<platform::ScreenFrame>& screens);

// Installs the mouse monitor once per process ("TOLVAR_COLOR_HOLD" marks it), from the main queue.
void startCursorHold();

}  // namespace tolvar
