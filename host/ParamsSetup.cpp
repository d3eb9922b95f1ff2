/*
 * Builds the host's parameter list from the control table. paramsSetup walks the table in order,
 * has definitionOf turn each record into a PF_ParamDef, and adds it before moving to the next. A
 * record's host index is its table position plus one, since index 0 belongs to the input layer, so
 * reordering the table changes the indices that the rest of the effect reads by.
 */
#include "controls/ControlDescription.h"
#include "controls/ControlTable.h"
#include "controls/CustomSizes.h"
#include "host/HostCommands.h"
#include "host/Visibility.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace tolvar {

namespace {

// Supervision makes the host report each user change to the effect; the second flag keeps the
// parameter from being keyframed. Colour pickers, popups and buttons share this pair.
constexpr A_long kSupervisedFixed = PF_ParamFlag_SUPERVISE | PF_ParamFlag_CANNOT_TIME_VARY;
constexpr A_long kCustomControlWidth = 4000;

// Host indices, not table positions, resolved from the names at compile time. Groups left out of
// this list start collapsed.
constexpr std::array<int32_t, 8> kExpandedGroups = {
    controlIndex("Key"),        controlIndex("Color"),       controlIndex("Light"),
    controlIndex("Refine"),     controlIndex("RGB Curves"),  controlIndex("Correction"),
    controlIndex("Adjustments"), controlIndex("Hue Saturation Curves")};

bool opensExpanded(int32_t hostIndex) { return std::ranges::find(kExpandedGroups, hostIndex) != kExpandedGroups.end(); }

// Matched by label text, so relabelling one of these checkboxes in the table would make it
// keyframable unless this list follows.
bool cannotTimeVary(std::string_view label) {
    return label == "Active" || label == "Show Mask" || label == "Invert Mask";
}

// The result may point into the record's label, so the record has to stay alive for as long as the
// definition is used.
PF_ParamDef definitionOf(const ControlRecord& record, int32_t hostIndex, bool showMidtones) {
    PF_ParamDef def;
    // Fields that a case below does not set, including those in the union, reach the host as zero.
    std::memset(&def, 0, sizeof def);
    def.uu.id = record.hostId;
    std::snprintf(def.name, sizeof def.name, "%s", record.shownName().c_str());
    const bool invisible = record.hidden || (hostIndex == controlIndex("Midtones") && !showMidtones);
    const A_long invisibleFlag = invisible ? PF_PUI_INVISIBLE : 0;

    switch (record.kind) {
        case ControlKind::GroupStart:
            def.param_type = PF_Param_GROUP_START;
            def.flags = opensExpanded(hostIndex) ? 0 : PF_ParamFlag_START_COLLAPSED;
            def.ui_flags = invisibleFlag;
            break;
        case ControlKind::GroupEnd:
            def.param_type = PF_Param_GROUP_END;
            def.ui_flags = invisibleFlag;
            break;
        case ControlKind::Slider: {
            def.param_type = PF_Param_FLOAT_SLIDER;
            auto& slider = def.u.fs_d;
            // The valid range equals the slider's range, so typing a number reaches no further
            // than dragging.
            slider.valid_min = slider.slider_min = static_cast<float>(record.minimum);
            slider.valid_max = slider.slider_max = static_cast<float>(record.maximum);
            slider.dephault = static_cast<float>(record.defaultValue);
            // Taken from the narrowed default rather than the record, so both agree exactly: a
            // default of 0.1 becomes about 0.1000000015 as a float, and the value starts from that
            // same number.
            slider.value = static_cast<double>(slider.dephault);
            slider.precision = static_cast<int16_t>(record.precision);
            slider.display_flags = 0;
            def.ui_flags = invisibleFlag;
            break;
        }
        case ControlKind::Checkbox:
            def.param_type = PF_Param_CHECKBOX;
            def.u.bd.value = def.u.bd.dephault = record.defaultValue != 0 ? 1 : 0;
            def.u.bd.nameptr = record.label.c_str();
            def.flags = cannotTimeVary(record.label) ? PF_ParamFlag_CANNOT_TIME_VARY : 0;
            def.ui_flags = invisibleFlag;
            break;
        case ControlKind::CustomControl:
            def.param_type = PF_Param_NO_DATA;
            def.ui_flags = PF_PUI_CONTROL;
            def.ui_width = kCustomControlWidth;
            def.ui_height = customHeight(record.customKind);
            break;
        case ControlKind::ColorPicker:
            def.param_type = PF_Param_COLOR;
            // The order is alpha, red, green, blue: an opaque mid grey.
            def.u.cd.value = def.u.cd.dephault = PF_Pixel{255, 128, 128, 128};
            def.flags = kSupervisedFixed;
            def.ui_flags = invisibleFlag;
            break;
        case ControlKind::Popup:
            def.param_type = PF_Param_POPUP;
            def.u.pd.num_choices = record.choiceCount();
            def.u.pd.value = def.u.pd.dephault = static_cast<A_long>(record.defaultValue);
            def.u.pd.namesptr = record.label.c_str();
            def.flags = kSupervisedFixed;
            break;
        case ControlKind::Button:
            def.param_type = PF_Param_BUTTON;
            def.u.button_d.namesptr = record.label.c_str();
            def.flags = kSupervisedFixed;
            break;
    }
    return def;
}

}  // namespace

PF_Err paramsSetup(PF_InData* in, PF_OutData* out) {
    if (in == nullptr || out == nullptr || in->inter.add_param == nullptr) return PF_Err_NONE;
    // Read once before the loop, because each call opens the switch file and one parameter list
    // should rest on one answer.
    const bool showMidtones = midtonesEnabled();
    const auto& table = controlTable();
    for (size_t position = 0; position < table.size(); ++position) {
        PF_ParamDef def = definitionOf(table[position], static_cast<int32_t>(position + 1), showMidtones);
        // Index -1 appends, which is what keeps host order equal to table order. The first error
        // ends set-up with num_params still unset.
        if (const PF_Err err = in->inter.add_param(in->effect_ref, -1, &def)) return err;
    }
    if (in->inter.register_ui != nullptr) {
        PF_CustomUIInfo info;
        std::memset(&info, 0, sizeof info);
        info.events = PF_CustomEFlag_EFFECT;
        in->inter.register_ui(in->effect_ref, &info);
    }
    // The input layer counts too, though it is not added here: 10 records give 11.
    out->num_params = static_cast<A_long>(table.size()) + 1;
    return PF_Err_NONE;
}

}  // namespace tolvar
