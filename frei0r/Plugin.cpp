// The filter's frei0r entry points. Host values become plain values here; nothing thrown inside reaches
// the host, and a frame that cannot be graded passes unchanged.
#include "frei0r/Caller.h"
#include "frei0r/FilterInstance.h"
#include "frei0r/PaddedRows.h"
#include "frei0r/Parameters.h"

extern "C" {  // the header declares C functions without saying so
#include <frei0r.h>
}

#include <climits>
#include <iterator>
#include <cstring>
#include <new>
#include <optional>

// C linkage keeps the plain names a host looks up, and default visibility exports them even when
// the library is built with hidden symbols.
#define TOLVAR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using tolvar::frei0r::FilterInstance;
using tolvar::frei0r::kGradeParameter;

// Both members point at string literals, so the host may keep them after the TextParameter itself
// is gone.
struct TextParameter {
    const char* name;
    const char* explanation;
};

// The grade files, the units and the LUT files are text; nothing for a number or a switch.
std::optional<TextParameter> textParameter(int index) {
    namespace f = tolvar::frei0r;
    if (index == kGradeParameter)
        return TextParameter{"grade", "Path of a grade file: one NAME=VALUE per line, # for comments"};
    if (index == f::projectGradeParameter())
        return TextParameter{f::kProjectGradeName, "The grade file as an MLT project holds it, relative to the "
                                                   "project's root; grade wins when both name a file"};
    if (index == f::unitsParameter())
        return TextParameter{f::kUnitsName, "How the numbers are meant: empty for fractions of each range, control "
                                            "or 1 for the controls' own units (Exposure -5 to 5)"};
    for (size_t which = 0; which < std::size(f::kLutFileParameters); ++which)
        if (index == f::lutFileParameter(which))
            return TextParameter{f::kLutFileParameters[which].name,
                                 "Path of a Cube LUT file, used in place of the LUT number while it names one"};
    // Also the answer for a number outside the list, so callers that need a control must still
    // check the range.
    return std::nullopt;
}

bool isTextParameter(int index) { return textParameter(index).has_value(); }

constexpr int kMajorVersion = 1;
constexpr int kMinorVersion = 0;
// At 32768 pixels a row is 131072 bytes and a square frame 4 GiB, so sizes in bytes need 64 bits.
// The limit also lets f0r_construct cast both sides to int without loss.
constexpr unsigned kMaxSide = 1 << 15;  // beyond any video frame; keeps every byte count in range

// An unchecked cast: the handle must be one that f0r_construct returned and f0r_destruct has not
// yet deleted.
FilterInstance* instanceOf(f0r_instance_t instance) { return static_cast<FilterInstance*>(instance); }

}  // namespace

TOLVAR_EXPORT int f0r_init() {
    try {
        // Builds the parameter list now, so that a failure is reported as 0 here instead of
        // surfacing in a later call.
        tolvar::frei0r::controlParameters();
        return 1;
    } catch (...) {
        return 0;
    }
}

// The parameter list is a static shared by all instances and is freed with the library, so there
// is nothing to release here.
TOLVAR_EXPORT void f0r_deinit() {}

TOLVAR_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    if (info == nullptr) return;
    try {
        info->name = "Tolvar Color";
        info->author = "Tolvar Color";
        info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
        info->color_model = F0R_COLOR_MODEL_RGBA8888;
        info->frei0r_version = FREI0R_MAJOR_VERSION;
        info->major_version = kMajorVersion;
        info->minor_version = kMinorVersion;
        info->num_params = tolvar::frei0r::parameterCount();
        info->explanation = tolvar::frei0r::filterExplanation();
    } catch (...) {
        // parameterCount() builds the list if f0r_init has not, and that can throw; a count of 0
        // then offers the host no parameters.
        info->num_params = 0;
    }
}

TOLVAR_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int index) {
    if (info == nullptr) return;
    try {
        // Text parameters lie on both sides of the controls, so they are sorted out before the
        // index is used as a control's.
        if (const auto text = textParameter(index)) {
            info->name = text->name;
            info->type = F0R_PARAM_STRING;
            info->explanation = text->explanation;
            return;
        }
        const auto& parameters = tolvar::frei0r::controlParameters();
        // Leaves `info` untouched for an unknown number; past this check, index - 1 is a valid
        // entry.
        if (index < 1 || index > static_cast<int>(parameters.size())) return;
        const auto& parameter = parameters[index - 1];
        info->name = parameter.key.c_str();
        // A popup is announced as a number like a slider: its choices are spread over 0..1 and
        // fromFraction rounds to the nearest.
        info->type = parameter.kind == tolvar::ControlKind::Checkbox ? F0R_PARAM_BOOL : F0R_PARAM_DOUBLE;
        info->explanation = parameter.explanation.c_str();
    } catch (...) {
    }
}

TOLVAR_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    // Checked while the sides are still unsigned, before any cast or allocation; the host gets
    // null for a size out of range.
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
    try {
        // Has to be read in this exported function itself: here the return address lies in the
        // code that called f0r_construct, while in a helper it could lie in this library. Both the
        // row padding and the MLT handling are chosen from it. A width of 1000 made by a padding
        // libavfilter gives rows of 4032 bytes instead of 4000.
        const void* caller = __builtin_return_address(0);
        const auto rowBytes = tolvar::frei0r::rowBytesFor(caller, static_cast<int>(width));
        return new FilterInstance(static_cast<int>(width), static_cast<int>(height), rowBytes,
                                  tolvar::frei0r::calledFromMlt(caller));
    } catch (...) {
        return nullptr;
    }
}

TOLVAR_EXPORT void f0r_destruct(f0r_instance_t instance) { delete instanceOf(instance); }

TOLVAR_EXPORT void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) return;
    try {
        if (isTextParameter(index))
            instanceOf(instance)->setText(index, *static_cast<f0r_param_string*>(param));
        else
            instanceOf(instance)->setControl(index, *static_cast<const double*>(param));
    } catch (...) {
    }
}

TOLVAR_EXPORT void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance == nullptr || param == nullptr) return;
    // If reading throws, the host's variable keeps what it held before the call.
    try {
        if (isTextParameter(index))  // the string stays the instance's; the host only reads it
            *static_cast<const char**>(param) = instanceOf(instance)->text(index);
        else
            *static_cast<double*>(param) = instanceOf(instance)->control(index);
    } catch (...) {
    }
}

TOLVAR_EXPORT void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    if (instance == nullptr) return;
    try {
        instanceOf(instance)->render(time, inframe, outframe);
    } catch (...) {
        // Rendering throws nothing by design; should anything still escape, the host keeps running.
    }
}

TOLVAR_EXPORT void f0r_update2(f0r_instance_t instance, double time, const uint32_t* inframe1,
                               const uint32_t* inframe2, const uint32_t* inframe3, uint32_t* outframe) {
    (void)inframe2;
    (void)inframe3;
    // A filter has one input, so the other two frames are ignored and this entry point shares
    // f0r_update's null check and exception barrier.
    f0r_update(instance, time, inframe1, outframe);
}
