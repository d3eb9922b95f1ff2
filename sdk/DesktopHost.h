// What a desktop host process offers the effect on Linux, standing in for the system frameworks the
// effect calls on another desktop: a main queue the host drains on its main thread, and local monitors
// of its left-button mouse events. A host that offers them exports TolvarDesktopHostInterface; the effect
// looks it up in the process at first use. The layout is our own, shared by the module and by hostsim.
#pragma once

#include <cstdint>

extern "C" {

enum : int32_t {
    TolvarMouse_LeftDown = 1,
    TolvarMouse_LeftUp = 2,
    TolvarMouse_LeftDragged = 6,
};
constexpr uint64_t TolvarMouse_ShiftFlag = uint64_t{1} << 17;
constexpr uint64_t TolvarMouse_LeftButtonMask =
    (uint64_t{1} << TolvarMouse_LeftDown) | (uint64_t{1} << TolvarMouse_LeftUp) | (uint64_t{1} << TolvarMouse_LeftDragged);

// One mouse event as the host's event loop has it.
typedef struct TolvarMouseEvent {
    int32_t type;            // TolvarMouse_*; other types pass every monitor untouched
    uint64_t modifierFlags;  // TolvarMouse_ShiftFlag while Shift is held
    double x, y;             // in the event's window, or on the screen when windowNumber is 0; origin bottom-left
    double deltaX, deltaY;   // the mouse's movement since the last event, y down
    int32_t hasGlobalLocation;
    double globalX, globalY;  // on the desktop, origin at the top-left of the main display, y down
    double timestamp;
    int64_t windowNumber;                // 0: the event belongs to no window
    double windowOriginX, windowOriginY;  // the window's frame origin on the screen, bottom-left
    int64_t eventNumber;
    int32_t clickCount;
    float pressure;
} TolvarMouseEvent;

typedef void (*TolvarTask)(void* context);
// Rewrites the event in place into the one the host shall deliver.
typedef void (*TolvarMouseMonitor)(TolvarMouseEvent* event, void* context);

typedef struct TolvarDesktopHost {
    // Runs task(context) later, on the host's main thread, in the order posted.
    void (*postToMainQueue)(TolvarTask task, void* context);
    // Calls monitor for every event whose type's bit is set in mask, before the host handles the event,
    // on the main thread; the monitor stays for the life of the process.
    void (*addMouseMonitor)(uint64_t mask, TolvarMouseMonitor monitor, void* context);
} TolvarDesktopHost;

typedef const TolvarDesktopHost* (*TolvarDesktopHostInterfaceFunc)(void);
constexpr const char* kTolvarDesktopHostSymbol = "TolvarDesktopHostInterface";

}  // extern "C"
