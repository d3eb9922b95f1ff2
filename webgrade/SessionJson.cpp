// The session as the page reads it: the controls' layout once, and what changes after every step.
#include "webgrade/ParamValues.h"
#include "webgrade/Session.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace webgrade {

namespace {

using Json = nlohmann::ordered_json;

// The default and the PF_Param_NO_DATA case both give "none" instead of failing, so a parameter
// the page has no control for still gets an entry in the list.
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

// A popup's choices, "A|B|C" as the effect names them.
Json choicesOf(const char* names) {
    // The terminating zero is handled like a separator, which is what pushes the last choice:
    // "A|B|C" gives three entries. An empty piece is kept, so "A||B" also gives three and later
    // choices hold their positions. A null pointer reads as "" and gives one empty choice.
    Json choices = Json::array();
    std::string choice;
    for (const char* c = names == nullptr ? "" : names;; ++c) {
        if (*c == '|' || *c == '\0') {
            choices.push_back(choice);
            choice.clear();
            if (*c == '\0') break;
        } else {
            choice += *c;
        }
    }
    return choices;
}

// A swatch's colour as the page's colour inputs spell it, without the '#'.
std::string colourText(const PF_Pixel& colour) {
    // Six hex digits and the terminator need seven bytes, and 8-bit channels never print wider
    // than two digits each. Red 255, green 128, blue 0 becomes "ff8000"; alpha is left out.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

// A number as the page reads it; a value that is no number is null.
Json numberJson(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

}  // namespace

// Builds a flat list in parameter order. Groups are not nested here: a "group" entry and its
// matching "end" entry bracket the controls between them.
std::string Session::controlsJson() {
    const std::lock_guard lock(mutex_);
    const auto& keys = host_.keys();
    Json controls = Json::array();
    for (size_t index = 1; index < host_.params().size(); ++index) {
        const PF_ParamDef& def = host_.params()[index];
        // Parameter 0 has no key, so the key list runs one behind the parameters: parameter 3
        // takes keys[2].
        Json control = {{"index", index}, {"key", keys[index - 1]}, {"kind", kindName(def)}, {"name", def.name}};
        switch (def.param_type) {
            case PF_Param_GROUP_START: control["collapsed"] = (def.flags & PF_ParamFlag_START_COLLAPSED) != 0; break;
            case PF_Param_FLOAT_SLIDER:
                control["min"] = numberJson(def.u.fs_d.valid_min);
                control["max"] = numberJson(def.u.fs_d.valid_max);
                control["sliderMin"] = numberJson(def.u.fs_d.slider_min);
                control["sliderMax"] = numberJson(def.u.fs_d.slider_max);
                control["precision"] = def.u.fs_d.precision;
                control["default"] = numberJson(def.u.fs_d.dephault);
                break;
            case PF_Param_CHECKBOX:
                control["caption"] = def.u.bd.nameptr ? def.u.bd.nameptr : "";
                control["default"] = def.u.bd.dephault;
                break;
            case PF_Param_POPUP:
                control["choices"] = choicesOf(def.u.pd.namesptr);
                control["default"] = def.u.pd.dephault;
                break;
            default: break;
        }
        controls.push_back(std::move(control));
    }
    return controls.dump();
}

// One lock covers the whole answer, so the values, the revision and the undo flags describe the
// same moment. lookOfLocked also relies on the caller holding it.
std::string Session::valuesJson() {
    const std::lock_guard lock(mutex_);
    // The leading null stands in for parameter 0, so that values[index] on the page is the
    // parameter with that index.
    Json values = Json::array({nullptr}), hidden = Json::array(), heights = Json::object(), looks = Json::object();
    for (size_t index = 1; index < host_.params().size(); ++index) {
        const PF_ParamDef& def = host_.params()[index];
        // Groups, buttons and custom controls still push a null; skipping them would shift every
        // later value.
        values.push_back(holdsNumber(def)                   ? numberJson(numberOf(def))
                         : def.param_type == PF_Param_COLOR ? Json(colourText(def.u.cd.value))
                                                            : Json(nullptr));
        // A hidden parameter keeps its value in the list above; only its index is added here.
        if (def.ui_flags & PF_PUI_INVISIBLE) hidden.push_back(index);
        if (isCustom(def)) {
            heights[std::to_string(index)] = def.ui_height;
            // The look is a hash of the height and of the values the control is drawn from, so a
            // changed text means the control's picture is out of date.
            looks[std::to_string(index)] = lookOfLocked(static_cast<int>(index));
        }
    }
    // "unsaved" compares revisions, not values. Undo and redo raise the revision too, so stepping
    // back to the saved values still reads as unsaved.
    const Json answer = {{"revision", revision_},     {"undo", !undo_.empty()},
                         {"redo", !redo_.empty()},    {"unsaved", savedRevision_ != revision_},
                         {"values", std::move(values)}, {"hidden", std::move(hidden)},
                         {"heights", std::move(heights)}, {"looks", std::move(looks)}};
    return answer.dump();
}

}  // namespace webgrade
