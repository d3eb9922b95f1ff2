#include "platform/desktop/Pointer.h"

#include <X11/Xlib.h>

#include <cmath>

namespace tolvar::platform {

namespace {

class X11Pointer final : public Pointer {
public:
    X11Pointer() : display_(XOpenDisplay(nullptr)) {}
    // Kept open for the life of the process: the pointer serves every drag.

    std::vector<ScreenFrame> screens() override {
        if (display_ == nullptr) return {};
        std::vector<ScreenFrame> frames;
        const int count = ScreenCount(display_);
        for (int i = 0; i < count; ++i) {
            const int screen = (DefaultScreen(display_) + i) % count;  // the main screen first
            frames.push_back({0, 0, static_cast<double>(DisplayWidth(display_, screen)),
                              static_cast<double>(DisplayHeight(display_, screen))});
        }
        return frames;
    }

    void warpCursor(double x, double y) override {
        if (display_ == nullptr) return;
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, static_cast<int>(std::lround(x)),
                     static_cast<int>(std::lround(y)));
        XFlush(display_);
    }

    // X never detaches the cursor from the mouse on a warp.
    void associateMouseAndCursor() override {}

private:
    Display* display_;
};

}  // namespace

Pointer& screenPointer() {
    static X11Pointer pointer;
    return pointer;
}

}  // namespace tolvar::platform
