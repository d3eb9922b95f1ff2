// The effect's own custom controls on the page: drawn by the effect, answering the mouse through its own
// handling; and its buttons.
#include "webgrade/Session.h"
#include "webgrade/ParamValues.h"
#include "webgrade/Png.h"

#include <algorithm>

namespace webgrade {

namespace {

constexpr A_long kCommandKey = 0x100;
constexpr float kSmallestScale = 0.5f;
constexpr float kLargestScale = 4;

}  // namespace

PF_Rect Session::frameOf(int index) {
    return PF_Rect{0, 0, kPanelWidth, std::max<A_long>(1, host_.params()[index].ui_height)};
}

const PF_ParamDef* Session::shownCustom(int index) {
    if (index < 1 || index >= static_cast<int>(host_.params().size())) return nullptr;
    const PF_ParamDef& def = host_.params()[index];
    return isCustom(def) && (def.ui_flags & PF_PUI_INVISIBLE) == 0 ? &def : nullptr;
}

std::optional<std::string> Session::drawCustom(int index, float scale) {
    const std::lock_guard lock(mutex_);
    if (shownCustom(index) == nullptr || !(scale >= kSmallestScale && scale <= kLargestScale)) return std::nullopt;
    const PF_Rect frame = frameOf(index);
    hostsim::PanelPicture picture(frame.right, frame.bottom, scale, hostsim::kPanelGray);
    host_.drawing.target = &picture;
    host_.drawing.screenScale = scale;
    host_.drawControl(index, frame);
    host_.drawing.target = nullptr;
    forgetRecords();
    return encodePng(picture.width, picture.height, 3, picture.rgb.data(), static_cast<size_t>(picture.width) * 3);
}

std::optional<GestureAnswer> Session::gesture(Gesture kind, int index, int x, int y, int clicks, bool command) {
    const std::lock_guard lock(mutex_);
    if (shownCustom(index) == nullptr) return std::nullopt;
    const PF_Rect frame = frameOf(index);
    const PF_Point point{std::clamp<A_long>(x, -frame.right, 2 * frame.right),
                         std::clamp<A_long>(y, -frame.bottom, 2 * frame.bottom)};
    const Values before = values();
    GestureAnswer answer;
    bool ends = kind == Gesture::Up;
    if (kind == Gesture::Down) {
        gestureStart_ = before;
        const PF_EventExtra event =
            host_.clickControl(index, frame, point, std::clamp(clicks, 1, 3), command ? kCommandKey : 0);
        answer.wantsDrags = event.send_drag != 0;
        ends = !answer.wantsDrags;
        gesturePoint_ = point;
        gestureDoubled_ = clicks >= 2;
    } else if (gestureStart_) {
        gestureDoubled_ = gestureDoubled_ && point.h == gesturePoint_.h && point.v == gesturePoint_.v;
        // A double click that resets a control is released where it was made; a drag there would put back
        // what the double click just reset, so the button comes up without one, as when the mouse never moved.
        if (!gestureDoubled_) host_.dragControl(index, frame, point, kind == Gesture::Up);
    }
    answer.changed = differs(before, values());
    if (ends && gestureStart_) {
        // A whole gesture is one step to undo.
        if (differs(*gestureStart_, values())) remember(*gestureStart_);
        gestureStart_.reset();
    }
    if (answer.changed) afterChange();
    forgetRecords();
    return answer;
}

bool Session::press(const std::string& key) {
    const std::lock_guard lock(mutex_);
    const int index = host_.indexOf(key);
    if (index < 1 || index >= static_cast<int>(host_.params().size())) return false;
    const PF_ParamDef& def = host_.params()[index];
    if (def.param_type != PF_Param_BUTTON || (def.ui_flags & PF_PUI_INVISIBLE) != 0) return false;
    const Values before = values();
    host_.userChangedParam(index);
    forgetRecords();
    if (!differs(before, values())) return true;
    remember(before);
    afterChange();
    return true;
}

}  // namespace webgrade
