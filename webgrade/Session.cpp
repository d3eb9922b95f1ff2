#include "webgrade/Session.h"

#include "cli/Json.h"
#include "cli/PictureWorld.h"
#include "webgrade/Png.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace webgrade {

namespace {

using tolvarcli::Picture;

constexpr size_t kUndoDepth = 200;
constexpr A_long kCommandKey = 0x100;
constexpr uint8_t kPanelGray = 38;
constexpr float kSmallestScale = 0.5f;
constexpr float kLargestScale = 4;

bool holdsNumber(const PF_ParamDef& def) {
    return def.param_type == PF_Param_FLOAT_SLIDER || def.param_type == PF_Param_CHECKBOX ||
           def.param_type == PF_Param_POPUP;
}

bool holdsValue(const PF_ParamDef& def) { return holdsNumber(def) || def.param_type == PF_Param_COLOR; }

double numberOf(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: return def.u.fs_d.value;
        case PF_Param_CHECKBOX: return def.u.bd.value;
        case PF_Param_POPUP: return def.u.pd.value;
        default: return 0;
    }
}

double defaultOf(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: return def.u.fs_d.dephault;
        case PF_Param_CHECKBOX: return def.u.bd.dephault;
        case PF_Param_POPUP: return def.u.pd.dephault;
        default: return 0;
    }
}

// The shortest text that reads back as the same double.
std::string exact(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

bool isCustom(const PF_ParamDef& def) {
    return def.param_type == PF_Param_NO_DATA && (def.ui_flags & PF_PUI_CONTROL) != 0;
}

const char* kindName(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_GROUP_START: return "group";
        case PF_Param_GROUP_END: return "end";
        case PF_Param_FLOAT_SLIDER: return "slider";
        case PF_Param_CHECKBOX: return "checkbox";
        case PF_Param_POPUP: return "popup";
        case PF_Param_COLOR: return "color";
        case PF_Param_BUTTON: return "button";
        case PF_Param_NO_DATA: return isCustom(def) ? "custom" : "none";
        default: return "none";
    }
}

std::string choicesJson(const char* names) {
    std::string json = "[";
    std::string choice;
    for (const char* c = names == nullptr ? "" : names;; ++c) {
        if (*c == '|' || *c == '\0') {
            json += (json.size() > 1 ? "," : "") + tolvarcli::jsonString(choice);
            choice.clear();
            if (*c == '\0') break;
        } else {
            choice += *c;
        }
    }
    return json + "]";
}

// The picture fitted into the box, never enlarged, by averaging the source pixels under each new one.
Picture fitted(const Picture& source, int width, int height) {
    Picture out;
    out.width = width;
    out.height = height;
    out.hasAlpha = source.hasAlpha;
    out.type = source.type;
    const size_t samples = static_cast<size_t>(width) * height * 4;
    if (source.eightBit()) out.bytes.resize(samples);
    else out.floats.resize(samples);
    for (int y = 0; y < height; ++y) {
        const int y0 = static_cast<int>(static_cast<int64_t>(y) * source.height / height);
        const int y1 = std::max(y0 + 1, static_cast<int>(static_cast<int64_t>(y + 1) * source.height / height));
        for (int x = 0; x < width; ++x) {
            const int x0 = static_cast<int>(static_cast<int64_t>(x) * source.width / width);
            const int x1 = std::max(x0 + 1, static_cast<int>(static_cast<int64_t>(x + 1) * source.width / width));
            double sum[4] = {0, 0, 0, 0};
            for (int sy = y0; sy < y1; ++sy)
                for (int sx = x0; sx < x1; ++sx) {
                    const size_t at = (static_cast<size_t>(sy) * source.width + sx) * 4;
                    for (int c = 0; c < 4; ++c) sum[c] += source.eightBit() ? source.bytes[at + c] : source.floats[at + c];
                }
            const double count = static_cast<double>(y1 - y0) * (x1 - x0);
            const size_t to = (static_cast<size_t>(y) * width + x) * 4;
            for (int c = 0; c < 4; ++c) {
                if (source.eightBit()) out.bytes[to + c] = static_cast<uint8_t>(sum[c] / count + 0.5);
                else out.floats[to + c] = static_cast<float>(sum[c] / count);
            }
        }
    }
    return out;
}

// A swatch's colour as the page's colour inputs spell it, without the '#'.
std::string colourText(const PF_Pixel& colour) {
    char text[16];
    std::snprintf(text, sizeof text, "\"%02x%02x%02x\"", colour.red, colour.green, colour.blue);
    return text;
}

// The picture's pixels as the page draws them into a canvas: 8-bit RGBA, exact and without encoding.
std::string rgbaOf(const Picture& picture) {
    if (picture.eightBit()) return std::string(picture.bytes.begin(), picture.bytes.end());
    std::string bytes(picture.floats.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(tolvarcli::eightBitOf(picture.floats[i]));
    return bytes;
}

}  // namespace

Session::Session(Frames& frames, const std::vector<tolvarcli::Assignment>& grade)
    : frames_(frames), host_(frames.eightBit() ? hostsim::HostApp::AfterEffects : hostsim::HostApp::Premiere) {
    host_.start();
    if (std::string error; !tolvarcli::applyAssignments(host_, grade, error)) throw std::invalid_argument(error);
    // The widths the effect records at drawing decide the heights it gives the custom controls.
    for (size_t index = 1; index < host_.params().size(); ++index)
        if (isCustom(host_.params()[index])) host_.drawControl(static_cast<int>(index), frameOf(static_cast<int>(index)));
    host_.updateParamsUi();
    forgetRecords();
}

// Our host keeps a record of everything it was handed, for tests; a long session keeps none of it.
void Session::forgetRecords() {
    host_.drawing.images.clear();
    host_.drawing.texts.clear();
    host_.invalidatedRects.clear();
    host_.paramUpdates.clear();
}

PF_Rect Session::frameOf(int index) {
    return PF_Rect{0, 0, kPanelWidth, std::max<A_long>(1, host_.params()[index].ui_height)};
}

uint64_t Session::revision() {
    const std::lock_guard lock(mutex_);
    return revision_;
}

void Session::markSaved(uint64_t revision) {
    const std::lock_guard lock(mutex_);
    savedRevision_ = revision;
}

bool Session::unsaved() {
    const std::lock_guard lock(mutex_);
    return savedRevision_ != revision_;
}

std::string Session::controlsJson() {
    const std::lock_guard lock(mutex_);
    const auto& keys = host_.keys();
    std::string json = "[";
    for (size_t index = 1; index < host_.params().size(); ++index) {
        const PF_ParamDef& def = host_.params()[index];
        json += index > 1 ? ",\n" : "\n";
        json += "{\"index\":" + std::to_string(index) + ",\"key\":" + tolvarcli::jsonString(keys[index - 1]) +
                ",\"kind\":\"" + kindName(def) + "\",\"name\":" + tolvarcli::jsonString(def.name);
        switch (def.param_type) {
            case PF_Param_GROUP_START:
                json += std::string(",\"collapsed\":") + ((def.flags & PF_ParamFlag_START_COLLAPSED) ? "true" : "false");
                break;
            case PF_Param_FLOAT_SLIDER:
                json += ",\"min\":" + exact(def.u.fs_d.valid_min) + ",\"max\":" + exact(def.u.fs_d.valid_max) +
                        ",\"sliderMin\":" + exact(def.u.fs_d.slider_min) + ",\"sliderMax\":" +
                        exact(def.u.fs_d.slider_max) + ",\"precision\":" + std::to_string(def.u.fs_d.precision) +
                        ",\"default\":" + exact(def.u.fs_d.dephault);
                break;
            case PF_Param_CHECKBOX:
                json += ",\"caption\":" + tolvarcli::jsonString(def.u.bd.nameptr ? def.u.bd.nameptr : "") +
                        ",\"default\":" + std::to_string(def.u.bd.dephault);
                break;
            case PF_Param_POPUP:
                json += ",\"choices\":" + choicesJson(def.u.pd.namesptr) + ",\"default\":" + std::to_string(def.u.pd.dephault);
                break;
            default: break;
        }
        json += "}";
    }
    return json + "\n]";
}

std::string Session::valuesJson() {
    const std::lock_guard lock(mutex_);
    std::string values = "[null", hidden = "[", heights = "{";
    for (size_t index = 1; index < host_.params().size(); ++index) {
        const PF_ParamDef& def = host_.params()[index];
        values += "," + (holdsNumber(def)                   ? exact(numberOf(def))
                         : def.param_type == PF_Param_COLOR ? colourText(def.u.cd.value)
                                                            : std::string("null"));
        if (def.ui_flags & PF_PUI_INVISIBLE) hidden += (hidden.size() > 1 ? "," : "") + std::to_string(index);
        if (isCustom(def))
            heights += (heights.size() > 1 ? ",\"" : "\"") + std::to_string(index) + "\":" + std::to_string(def.ui_height);
    }
    return "{\"revision\":" + std::to_string(revision_) + ",\"undo\":" + (undo_.empty() ? "false" : "true") +
           ",\"redo\":" + (redo_.empty() ? "false" : "true") +
           ",\"unsaved\":" + (savedRevision_ != revision_ ? "true" : "false") + ",\"values\":" + values + "],\"hidden\":" + hidden +
           "],\"heights\":" + heights + "}}";
}

bool Session::differs(const Values& a, const Values& b) const {
    for (size_t index = 1; index < a.size() && index < b.size(); ++index)
        if (holdsValue(a[index]) && std::memcmp(&a[index].u, &b[index].u, sizeof a[index].u) != 0) return true;
    return false;
}

void Session::restore(const Values& values) {
    for (size_t index = 1; index < values.size(); ++index)
        if (holdsValue(values[index])) host_.params()[index].u = values[index].u;
}

void Session::remember(const Values& before) {
    undo_.push_back(before);
    if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
    redo_.clear();
}

// Visibility and heights follow the values, as a host asks the effect after every change.
void Session::afterChange() {
    host_.updateParamsUi();
    forgetRecords();
    ++revision_;
}

bool Session::set(const std::string& key, const std::string& value, std::string& error) {
    const std::lock_guard lock(mutex_);
    const Values before = values();
    if (!tolvarcli::applyAssignments(host_, {{key, value, "the page"}}, error)) return false;
    const int index = host_.indexOf(key);
    if (host_.params()[index].flags & PF_ParamFlag_SUPERVISE) host_.userChangedParam(index);
    if (!differs(before, values())) return true;
    remember(before);
    afterChange();
    return true;
}

bool Session::pickColor(const std::string& key, uint8_t red, uint8_t green, uint8_t blue) {
    const std::lock_guard lock(mutex_);
    return pickLocked(key, PF_Pixel{255, red, green, blue});
}

bool Session::pickFromPicture(const std::string& key, long frame, int x, int y, int area) {
    if (x < 0 || y < 0 || x >= frames_.width() || y >= frames_.height()) return false;
    const auto picture = frames_.frame(frame);
    const int reach = area / 2;
    const int x0 = std::max(0, x - reach), x1 = std::min(picture->width - 1, x + reach);
    const int y0 = std::max(0, y - reach), y1 = std::min(picture->height - 1, y + reach);
    // The average of the square's samples, rounded to 8 bits as a swatch holds it.
    const auto channel = [&](int c) {
        double sum = 0;
        for (int sy = y0; sy <= y1; ++sy)
            for (int sx = x0; sx <= x1; ++sx) {
                const size_t at = (static_cast<size_t>(sy) * picture->width + sx) * 4 + static_cast<size_t>(c);
                sum += picture->eightBit() ? picture->bytes[at] / 255.0 : picture->floats[at];
            }
        return tolvarcli::eightBitOf(static_cast<float>(sum / ((x1 - x0 + 1) * (y1 - y0 + 1))));
    };
    const std::lock_guard lock(mutex_);
    return pickLocked(key, PF_Pixel{255, channel(0), channel(1), channel(2)});
}

bool Session::pickLocked(const std::string& key, PF_Pixel color) {
    const int index = host_.indexOf(key);
    if (index < 1 || index >= static_cast<int>(host_.params().size())) return false;
    const PF_ParamDef& def = host_.params()[index];
    if (def.param_type != PF_Param_COLOR || (def.ui_flags & PF_PUI_INVISIBLE) != 0) return false;
    const Values before = values();
    host_.pickColor(key, color);
    if (differs(before, values())) {
        remember(before);
        afterChange();
    }
    forgetRecords();
    return true;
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
    hostsim::PanelPicture picture(frame.right, frame.bottom, scale, kPanelGray);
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

void Session::reset() {
    const std::lock_guard lock(mutex_);
    const Values before = values();
    for (size_t index = 1; index < host_.params().size(); ++index) {
        PF_ParamDef& def = host_.params()[index];
        switch (def.param_type) {
            case PF_Param_FLOAT_SLIDER: def.u.fs_d.value = def.u.fs_d.dephault; break;
            case PF_Param_CHECKBOX: def.u.bd.value = def.u.bd.dephault; break;
            case PF_Param_POPUP: def.u.pd.value = def.u.pd.dephault; break;
            case PF_Param_COLOR: def.u.cd.value = def.u.cd.dephault; break;
            default: break;
        }
    }
    if (!differs(before, values())) return;
    remember(before);
    afterChange();
}

bool Session::undo() { return step(undo_, redo_); }

bool Session::redo() { return step(redo_, undo_); }

// Undo and redo alike: the values go back to the newest of `from`, and the values left go onto `to`.
bool Session::step(std::vector<Values>& from, std::vector<Values>& to) {
    const std::lock_guard lock(mutex_);
    if (from.empty()) return false;
    to.push_back(values());
    restore(from.back());
    from.pop_back();
    afterChange();
    return true;
}

std::string Session::gradeText(const std::string& title) {
    const std::lock_guard lock(mutex_);
    std::string text = "# " + title + ": the controls that differ from their defaults\n";
    const auto& keys = host_.keys();
    for (size_t index = 1; index < host_.params().size(); ++index) {
        const PF_ParamDef& def = host_.params()[index];
        if (holdsNumber(def) && numberOf(def) != defaultOf(def))
            text += keys[index - 1] + "=" + exact(numberOf(def)) + "\n";
    }
    return text;
}

std::optional<PreviewPicture> Session::preview(int maxWidth, int maxHeight, long frame, bool graded,
                                               const std::function<bool()>& stillWanted) {
    const int fullWidth = frames_.width(), fullHeight = frames_.height();
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / fullWidth,
                                   static_cast<double>(maxHeight) / fullHeight});
    const int width = std::max(1, static_cast<int>(std::lround(fullWidth * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(fullHeight * scale)));

    if (!stillWanted()) return std::nullopt;
    const auto source = frames_.frame(frame);
    std::unique_lock lock(mutex_);
    if (!stillWanted()) return std::nullopt;
    const hostsim::PixelKind kind = tolvarcli::kindFor(host_.app(), *source);
    if (!scaled_ || scaled_->frame != frame || scaled_->picture.width != width || scaled_->picture.height != height) {
        scaled_.reset();
        Picture small = fitted(*source, width, height);
        hostsim::World world = tolvarcli::worldOf(small, kind);
        scaled_ = Scaled{frame, std::move(small), std::move(world)};
    }
    PreviewPicture out;
    out.width = width;
    out.height = height;
    Picture shown = scaled_->picture;
    if (graded) {
        // Rendered as a host renders a reduced-resolution preview: the layer keeps its size and the
        // downsample factors say how much smaller the frames are.
        hostsim::World output(kind, width, height);
        hostsim::RenderCall call;
        call.time = static_cast<A_long>(frame);  // as tolvar render numbers the frames it renders
        call.layerWidth = fullWidth;
        call.layerHeight = fullHeight;
        call.downsampleX = {width, static_cast<A_u_long>(fullWidth)};
        call.downsampleY = {height, static_cast<A_u_long>(fullHeight)};
        const auto start = std::chrono::steady_clock::now();
        const PF_Err result = hostsim::render(host_, *scaled_->world, output, call);
        out.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (result != PF_Err_NONE)
            throw std::runtime_error("the effect refused the frame (error " + std::to_string(result) + ")");
        tolvarcli::copyBack(output, shown);
    }
    lock.unlock();
    out.rgba = rgbaOf(shown);
    return out;
}

}  // namespace webgrade
