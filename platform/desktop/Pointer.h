// The screens and the system cursor, as the cursor hold needs them.
#pragma once

#include <vector>

namespace tolvar::platform {

// A screen's frame on the desktop, origin bottom-left, y up.
struct ScreenFrame {
    double x = 0, y = 0, width = 0, height = 0;
};

class Pointer {
public:
    virtual ~Pointer() = default;
    // The screens, the main one first; empty when there is no display.
    virtual std::vector<ScreenFrame> screens() = 0;
    // Moves the system cursor to a desktop position (origin top-left of the main display, y down).
    virtual void warpCursor(double x, double y) = 0;
    // Lets the mouse move the cursor again after a warp.
    virtual void associateMouseAndCursor() = 0;
};

// The X11 display's screens and cursor; does nothing without a display. Used on the main thread only.
Pointer& screenPointer();

}  // namespace tolvar::platform
