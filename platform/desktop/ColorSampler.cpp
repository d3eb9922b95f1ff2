/*
 * Lets the user pick a colour from the screen through X11: a worker thread opens its own display
 * connection, grabs the pointer with a crosshair and waits for a click or Escape. A left click
 * reads the pixel under the pointer; another button, Escape or a failure gives an empty result.
 * The result goes to the handler through postToMain, unless the sampler is being destroyed.
 */
#include "platform/desktop/ColorSampler.h"

#include "platform/desktop/HostDesktop.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <thread>

namespace tolvar::platform {

namespace {

constexpr int kWaitSliceMs = 50;           // how often the waiting thread looks whether it should stop
constexpr auto kGrabPatience = std::chrono::seconds(2);  // another client may hold the pointer briefly

// One channel of a TrueColor pixel, 0..1, whatever the channel's width.
double channelOf(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0.0;
    const int shift = std::countr_zero(mask);
    const unsigned long maximum = mask >> shift;
    return static_cast<double>((pixel & mask) >> shift) / static_cast<double>(maximum);
}

std::optional<SampledColor> pixelAt(Display* display, Window root, int x, int y) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const Rgb rgb{channelOf(pixel, image->red_mask), channelOf(pixel, image->green_mask),
                  channelOf(pixel, image->blue_mask)};
    XDestroyImage(image);
    return SampledColor{rgb, rgb};
}

class X11ColorSampler final : public ColorSampler {
public:
    ~X11ColorSampler() override {
        // The flag goes up before the join, so the worker leaves its retry or event loop at its
        // next check, and no thread outlives the object it uses.
        stop_ = true;
        if (worker_.joinable()) worker_.join();
    }

    void show(SampleHandler onSelection) override {
        // One call per sampler: assigning over a thread that is still joinable terminates the
        // process.
        worker_ = std::thread([this, handler = std::move(onSelection)] {
            const std::optional<SampledColor> picked = sample();
            // The posted closure holds copies of the handler and result, not this, so it may run
            // after the sampler is gone.
            if (!stop_) postToMain([handler, picked] { handler(picked); });
        });
    }

private:
    std::optional<SampledColor> sample() {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return std::nullopt;
        const std::optional<SampledColor> picked = sampleOn(display);
        XCloseDisplay(display);
        return picked;
    }

    std::optional<SampledColor> sampleOn(Display* display) {
        const Window root = DefaultRootWindow(display);
        const Cursor crosshair = XCreateFontCursor(display, XC_crosshair);
        const auto giveUp = std::chrono::steady_clock::now() + kGrabPatience;
        bool grabbed = false;
        while (!stop_ && !grabbed && std::chrono::steady_clock::now() < giveUp) {
            grabbed = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                                   crosshair, CurrentTime) == GrabSuccess;
            if (!grabbed) std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
        }
        std::optional<SampledColor> picked;
        if (grabbed) {
            // The keyboard grab brings Escape here whichever window has the focus; clicks arrive
            // through the pointer grab alone.
            XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
            picked = waitForChoice(display, root);
            XUngrabKeyboard(display, CurrentTime);
            XUngrabPointer(display, CurrentTime);
        }
        XFreeCursor(display, crosshair);
        XSync(display, False);
        return picked;
    }

    std::optional<SampledColor> waitForChoice(Display* display, Window root) {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        while (!stop_) {
            // Xlib may already have read events into its own queue, where poll on the socket
            // cannot see them, so that queue is emptied before each wait. XPending also sends any
            // buffered requests.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ButtonPress)
                    return event.xbutton.button == Button1 ? pixelAt(display, root, event.xbutton.x_root,
                                                                     event.xbutton.y_root)
                                                           : std::nullopt;
                if (event.type == KeyPress && XLookupKeysym(&event.xkey, 0) == XK_Escape) return std::nullopt;
            }
            ::poll(&connection, 1, kWaitSliceMs);
        }
        return std::nullopt;
    }

    std::atomic<bool> stop_{false};
    std::thread worker_;
};

}  // namespace

std::unique_ptr<ColorSampler> makeScreenColorSampler() { return std::make_unique<X11ColorSampler>(); }

}  // namespace tolvar::platform
