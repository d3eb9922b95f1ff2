// What one of the effect's parameters holds, as the session's parts read it.
#pragma once

#include "sdk/EffectInterface.h"

#include <charconv>
#include <cmath>
#include <string>

namespace webgrade {

inline bool holdsNumber(const PF_ParamDef& def) {
    return def.param_type == PF_Param_FLOAT_SLIDER || def.param_type == PF_Param_CHECKBOX ||
           def.param_type == PF_Param_POPUP;
}

inline bool holdsValue(const PF_ParamDef& def) { return holdsNumber(def) || def.param_type == PF_Param_COLOR; }

inline double numberOf(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: return def.u.fs_d.value;
        case PF_Param_CHECKBOX: return def.u.bd.value;
        case PF_Param_POPUP: return def.u.pd.value;
        default: return 0;
    }
}

inline double defaultOf(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: return def.u.fs_d.dephault;
        case PF_Param_CHECKBOX: return def.u.bd.dephault;
        case PF_Param_POPUP: return def.u.pd.dephault;
        default: return 0;
    }
}

// The shortest text that reads back as the same double, as a grade file holds it.
inline std::string exact(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

inline bool isCustom(const PF_ParamDef& def) {
    return def.param_type == PF_Param_NO_DATA && (def.ui_flags & PF_PUI_CONTROL) != 0;
}

}  // namespace webgrade
