/*
 * Turns left-button drags into geared ones. The press reads the gear file and decides whether this
 * drag is held, each drag event then advances a virtual cursor from the press position, and the
 * release reports the final position and ends the hold. Events outside a held drag are returned as
 * they came. The monitor is installed once per process and replaces each event with the one
 * returned here.
 */
#include "services/CursorHold.h"

#include "diagnostics/RegularFile.h"

#include "platform/desktop/HostDesktop.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tolvar {

namespace {

constexpr size_t kGearFileBytes = 256;  // "GEAR g1 g2" with room to spare

double wallClockSeconds() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
}

}  // namespace

// Age is the press time less the file's modification time. A file written at 100 s is accepted at
// 102 s and refused at 103 s; one written at 104 s is still accepted at 100 s, its age being -4.
std::optional<Gears> readGearFile(const std::string& path, double nowSeconds) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    const double written = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
    const double age = nowSeconds - written;
    if (age > kGearFileMaxAgeSeconds || age < -kGearFileMaxLeadSeconds) return std::nullopt;

    FILE* file = openRegularFile(path);
    if (file == nullptr) return std::nullopt;
    char text[kGearFileBytes];
    const size_t count = std::fread(text, 1, sizeof text, file);
    std::fclose(file);
    return parseGearText(std::string_view(text, count));
}

TolvarMouseEvent CursorHold::holdMonitor(const TolvarMouseEvent& event) {
    switch (event.type) {
        case TolvarMouse_LeftDown: {
            // Every press starts clean, so a drag whose release was never seen cannot carry its
            // gears into the next one.
            state_.active = false;
            const char* home = std::getenv("HOME");
            if (home == nullptr) return event;
            const auto gears = readGearFile(std::string(home) + "/Library/Caches/TolvarColor/gear.txt", wallClockSeconds());
            // With both gears at 1 there is nothing to scale, and the host keeps its own events.
            // Without a global location the virtual cursor would have no starting point.
            if (gears && event.hasGlobalLocation && (gears->normal != 1 || gears->shift != 1)) {
                state_ = {true, gears->normal, gears->shift, event.globalX, event.globalY};
            }
            return event;
        }
        case TolvarMouse_LeftDragged: {
            if (!state_.active) return event;
            // Chosen anew for each event, so pressing or releasing Shift changes the speed in the
            // middle of a drag without a jump.
            const double gear = (event.modifierFlags & TolvarMouse_ShiftFlag) != 0 ? state_.g2 : state_.g1;
            // At gear 0.25 a movement of 8 adds 2. The position is kept in doubles, so small
            // movements add up instead of being rounded away.
            state_.x += event.deltaX * gear;
            state_.y += event.deltaY * gear;
            pointer_.warpCursor(state_.x, state_.y);
            pointer_.associateMouseAndCursor();
            return retargetMouseEvent(event, state_.x, state_.y, pointer_.screens());
        }
        case TolvarMouse_LeftUp:
            if (!state_.active) return event;
            // The hold ends here, but x and y keep their values for the release event below.
            state_.active = false;
            return retargetMouseEvent(event, state_.x, state_.y, pointer_.screens());
        default: return event;
    }
}

TolvarMouseEvent retargetMouseEvent(const TolvarMouseEvent& event, double x, double y,
                                    const std::vector<platform::ScreenFrame>& screens) {
    if (screens.empty()) return event;
    const platform::ScreenFrame& screen = screens.front();
    double localX = x;
    // Desktop y runs down and event y runs up. On a first screen with y 0 and height 1080, desktop
    // y 100 becomes 980; for a window whose origin is at y 200 it then becomes 780.
    double localY = screen.y + screen.height - y;
    if (event.windowNumber != 0) {
        localX -= event.windowOriginX;
        localY -= event.windowOriginY;
    }
    TolvarMouseEvent moved{};
    moved.type = event.type;
    moved.modifierFlags = event.modifierFlags;
    moved.x = localX;
    moved.y = localY;
    moved.hasGlobalLocation = 1;
    moved.globalX = x;
    moved.globalY = y;
    moved.timestamp = event.timestamp;
    moved.windowNumber = event.windowNumber;
    moved.windowOriginX = event.windowOriginX;
    moved.windowOriginY = event.windowOriginY;
    moved.eventNumber = event.eventNumber;
    moved.clickCount = event.clickCount;
    moved.pressure = event.pressure;
    return moved;
}

void startCursorHold() {
    static std::mutex starting;
    std::lock_guard guard(starting);
    // The environment belongs to the process, so another loaded copy of the effect sees the mark
    // too, which the mutex of this copy could not achieve. Two monitors would apply the gear
    // twice.
    if (std::getenv("TOLVAR_COLOR_HOLD") != nullptr) return;
    ::setenv("TOLVAR_COLOR_HOLD", "1", 1);
    platform::postToMain([] {
        // Static, because the monitor uses it long after this block has returned.
        static CursorHold hold(platform::screenPointer());
        platform::addMouseMonitor(TolvarMouse_LeftButtonMask,
                                  [](TolvarMouseEvent& event) { event = hold.holdMonitor(event); });
    });
}

}  // namespace tolvar
