// The effect's own custom controls on the page: drawn by the effect, answering the mouse through its own
// handling; and its buttons.
#include "webgrade/Session.h"
#include "webgrade/ParamValues.h"
#include "webgrade/Png.h"

#include <algorithm>
#include <cstdio>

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

// A custom control is drawn from the values of its own top-level section of the panel and from the curves'
// points, which the effect stores in hidden sections of their own.
void Session::findWhatCustomsDrawFrom() {
    const auto& params = host_.params();
    std::vector<std::pair<size_t, size_t>> sections, hidden;  // top-level sections, first and last index
    for (size_t index = 1, depth = 0, start = 0; index < params.size(); ++index) {
        if (params[index].param_type == PF_Param_GROUP_START && depth++ == 0) start = index;
        if (params[index].param_type == PF_Param_GROUP_END && depth > 0 && --depth == 0) {
            sections.emplace_back(start, index);
            if (params[start].ui_flags & PF_PUI_INVISIBLE) hidden.emplace_back(start, index);
        }
    }
    for (size_t index = 1; index < params.size(); ++index) {
        if (!isCustom(params[index])) continue;
        auto& from = drawnFrom_[static_cast<int>(index)];
        from = hidden;
        for (const auto& section : sections)
            if (section.first < index && index < section.second) from.push_back(section);
    }
}

// A fingerprint of what the control's drawing shows: the values it is drawn from and its height.
std::string Session::lookOfLocked(int index) {
    uint64_t hash = 1469598103934665603ull;  // FNV-1a
    const auto mix = [&](const void* data, size_t size) {
        for (size_t k = 0; k < size; ++k) hash = (hash ^ static_cast<const uint8_t*>(data)[k]) * 1099511628211ull;
    };
    const auto& params = host_.params();
    const auto& def = params[static_cast<size_t>(index)];
    mix(&def.ui_height, sizeof def.ui_height);
    for (const auto& [first, last] : drawnFrom_[index])
        for (size_t k = first; k <= last; ++k)
            if (holdsValue(params[k])) mix(&params[k].u, sizeof params[k].u);
    char text[20];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Drawn by a host of its own, from the values copied out under the session's lock: a drawing never waits for
// a render, nor a render for a drawing.
std::optional<std::string> Session::drawCustom(int index, float scale) {
    if (!(scale >= kSmallestScale && scale <= kLargestScale)) return std::nullopt;
    Values shown;
    {
        const std::lock_guard lock(mutex_);
        if (shownCustom(index) == nullptr) return std::nullopt;
        shown = values();
    }
    const std::lock_guard lock(drawMutex_);
    if (!drawHost_) {
        drawHost_.emplace(host_.app());
        drawHost_->start();
    }
    auto& params = drawHost_->params();
    for (size_t k = 1; k < params.size() && k < shown.size(); ++k) {
        if (holdsValue(shown[k])) params[k].u = shown[k].u;
        params[k].ui_height = shown[k].ui_height;
        params[k].ui_flags = shown[k].ui_flags;
    }
    const PF_Rect frame{0, 0, kPanelWidth, std::max<A_long>(1, shown[static_cast<size_t>(index)].ui_height)};
    hostsim::PanelPicture picture(frame.right, frame.bottom, scale, hostsim::kPanelGray);
    drawHost_->drawing.target = &picture;
    drawHost_->drawing.screenScale = scale;
    drawHost_->drawControl(index, frame);
    drawHost_->drawing.target = nullptr;
    drawHost_->drawing.images.clear();
    drawHost_->drawing.texts.clear();
    drawHost_->invalidatedRects.clear();
    return encodePng(picture.width, picture.height, 3, picture.rgb.data(), static_cast<size_t>(picture.width) * 3);
}

std::optional<GestureAnswer> Session::gesture(Gesture kind, int index, int x, int y, int clicks, bool command,
                                              const std::string& page) {
    const std::lock_guard lock(mutex_);
    if (shownCustom(index) == nullptr) return std::nullopt;
    const PF_Rect frame = frameOf(index);
    const PF_Point point{std::clamp<A_long>(x, -frame.right, 2 * frame.right),
                         std::clamp<A_long>(y, -frame.bottom, 2 * frame.bottom)};
    const Values before = values();
    GestureAnswer answer;
    bool ends = kind == Gesture::Up;
    auto held = gestures_.find(page);
    if (kind == Gesture::Down) {
        const PF_EventExtra event =
            host_.clickControl(index, frame, point, std::clamp(clicks, 1, 3), command ? kCommandKey : 0);
        answer.wantsDrags = event.send_drag != 0;
        ends = !answer.wantsDrags;
        held = gestures_.insert_or_assign(page, CustomGesture{before, index, point, clicks >= 2}).first;
    } else if (held != gestures_.end() && held->second.index == index) {
        CustomGesture& gesture = held->second;
        gesture.doubled = gesture.doubled && point.h == gesture.point.h && point.v == gesture.point.v;
        // A double click that resets a control is released where it was made; a drag there would put back
        // what the double click just reset, so the button comes up without one, as when the mouse never moved.
        if (!gesture.doubled) host_.dragControl(index, frame, point, kind == Gesture::Up);
    }
    answer.changed = differs(before, values());
    if (ends && held != gestures_.end()) {
        // A whole gesture is one step to undo.
        if (differs(held->second.start, values())) remember(held->second.start);
        gestures_.erase(held);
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
