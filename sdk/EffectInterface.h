// The After Effects effect interface as this effect uses it: the records, parameter definitions,
// frames, event record and suite access that the host hands across. Field and constant names follow
// the host's published names; the layout is our own, shared by the module and by hostsim.
#pragma once

#include <cstdint>

extern "C" {

typedef int32_t PF_Err;
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int32_t SPErr;
typedef void* PF_ProgPtr;  // the host's opaque effect reference

enum : PF_Err {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
};
// Result of a render asked for a pixel format it does not serve.
constexpr PF_Err PF_Err_UNSUPPORTED_PIXEL_FORMAT = 514;

enum PF_Cmd : int32_t {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_RENDER = 11,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
};

constexpr A_long kPremiereAppId = 0x50724D72;  // "PrMr"

enum : A_long {
    PF_OutFlag_NON_PARAM_VARY = 0x4,
    PF_OutFlag_CUSTOM_UI = 0x8000,
    PF_OutFlag_REFRESH_UI = 0x20000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x4000000,
};
enum : A_long {
    PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 0x8,
    PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 0x8000000,
};

enum PF_ParamType : A_long {
    PF_Param_LAYER = 0,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POPUP = 7,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
    PF_Param_BUTTON = 15,
};

enum : A_long {
    PF_ParamFlag_CANNOT_TIME_VARY = 2,
    PF_ParamFlag_START_COLLAPSED = 32,
    PF_ParamFlag_SUPERVISE = 64,
};
enum : A_long {
    PF_PUI_CONTROL = 2,
    PF_PUI_INVISIBLE = 512,
};
enum : A_long {
    PF_ChangeFlag_CHANGED_VALUE = 1,
};
enum : A_long {
    PF_CustomEFlag_EFFECT = 4,
};

struct PF_Pixel {
    uint8_t alpha, red, green, blue;
};

struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

struct PF_Rect {
    A_long left, top, right, bottom;
};

struct PF_Point {
    A_long h, v;
};

// A frame: pixel memory addressed by rows of rowbytes bytes.
struct PF_LayerDef {
    void* data;
    A_long rowbytes;
    A_long width;
    A_long height;
};
typedef PF_LayerDef PF_EffectWorld;

struct PF_FloatSliderDef {
    double value;
    float valid_min, valid_max;
    float slider_min, slider_max;
    float dephault;
    int16_t precision;
    int16_t display_flags;
};

struct PF_CheckBoxDef {
    A_long value;
    A_long dephault;
    const char* nameptr;  // caption
};

struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel dephault;
};

struct PF_PopupDef {
    A_long value;
    A_long num_choices;
    A_long dephault;
    const char* namesptr;  // choices separated by '|'
};

struct PF_ButtonDef {
    const char* namesptr;  // caption
};

struct PF_ParamDef {
    union {
        A_long id;
    } uu;
    A_long ui_flags;
    A_long ui_width;
    A_long ui_height;
    PF_ParamType param_type;
    char name[32];
    A_long flags;
    A_long change_flags;
    union {
        PF_LayerDef ld;
        PF_FloatSliderDef fs_d;
        PF_CheckBoxDef bd;
        PF_ColorDef cd;
        PF_PopupDef pd;
        PF_ButtonDef button_d;
    } u;
};

struct PF_CustomUIInfo {
    A_long events;
    A_long comp_ui_width, comp_ui_height;
    A_long layer_ui_width, layer_ui_height;
    A_long preview_ui_width, preview_ui_height;
};

// The basic suite: every other suite is acquired and released by name and version through it.
struct SPBasicSuite {
    SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, A_long version);
};

struct PF_InteractCallbacks {
    PF_Err (*add_param)(PF_ProgPtr effect_ref, A_long index, PF_ParamDef* def);
    PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* info);
};

struct PF_InData {
    PF_InteractCallbacks inter;
    A_long appl_id;
    SPBasicSuite* pica_basicP;
    PF_ProgPtr effect_ref;
    A_long width, height;  // the layer's size
    PF_RationalScale downsample_x, downsample_y;
    A_long output_origin_x, output_origin_y;
    A_long current_time;
    A_u_long time_scale;
};

struct PF_OutData {
    A_u_long my_version;
    A_long out_flags;
    A_long out_flags2;
    A_long num_params;
    char return_msg[256];
};

// "PF Pixel Format Suite" version 1.
typedef A_long PF_PixelFormat;
constexpr PF_PixelFormat PF_PixelFormat_BGRA8 = 0x61726762;      // bytes "bgra"
constexpr PF_PixelFormat PF_PixelFormat_BGRA32F = 0x61724742;    // bytes "BGra"
constexpr const char* kPF_PixelFormatSuite = "PF Pixel Format Suite";
struct PF_PixelFormatSuite1 {
    PF_Err (*AddSupportedPixelFormat)(PF_ProgPtr effect_ref, PF_PixelFormat format);
    PF_Err (*ClearSupportedPixelFormats)(PF_ProgPtr effect_ref);
    PF_Err (*GetPixelFormat)(PF_EffectWorld* world, PF_PixelFormat* format);
};

// "PF Param Utils Suite" version 3.
constexpr const char* kPF_ParamUtilsSuite = "PF Param Utils Suite";
struct PF_ParamUtilsSuite3 {
    PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, A_long param_index, const PF_ParamDef* def);
};

// "PF AE App Suite" version 6.
typedef void* PF_ContextH;
constexpr const char* kPF_AppSuite = "PF AE App Suite";
struct PFAppSuite6 {
    PF_Err (*PF_InvalidateRect)(PF_ContextH context, const PF_Rect* rect);
};

enum PF_EventType : A_long {
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAG = 3,
    PF_Event_DRAW = 4,
};
enum : A_long {
    PF_Window_UNSET = 0,   // the host did not say which window
    PF_Window_EFFECT = 2,  // the effect controls panel
};
enum PF_EffectArea : A_long {
    PF_EA_CONTROL = 2,  // a control's own area in the panel
};
enum : A_long {
    PF_EO_HANDLED_EVENT = 1,
    PF_EO_UPDATE_NOW = 8,
};

// The event record of the EVENT command (drawing and mouse handling of the custom controls).
struct PF_EventExtra {
    PF_ContextH contextH;
    PF_EventType e_type;
    A_long window_type;
    A_long param_index;
    PF_Rect current_frame;  // the effect window's current frame
    PF_Point screen_point;
    A_long num_clicks;
    A_long modifiers;
    A_long send_drag;
    A_u_long last_time;
    A_long evt_out_flags;
    PF_EffectArea area;  // where in the effect window the event lies
};

// The extra record of USER_CHANGED_PARAM: which parameter the user changed.
struct PF_UserChangedParamExtra {
    A_long param_index;
};

// Registration callback handed to PluginDataEntryFunction2.
typedef PF_Err (*PF_PluginDataCB2)(void* host_context, const char* effect_name, const char* match_name,
                                   const char* category, const char* entry_point, A_long entry_kind,
                                   A_long api_version_major, A_long api_version_minor, A_long reserved_info,
                                   const char* support_url);

typedef PF_Err (*PF_EffectMainFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                    PF_ParamDef* params[], PF_LayerDef* output, void* extra);
typedef PF_Err (*PF_PluginDataEntryFunc2)(void* host_context, PF_PluginDataCB2 callback, SPBasicSuite* basic,
                                          const char* host_name, const char* host_version);
typedef const char* (*TolvarControlKeyFunc)(int index);

}  // extern "C"
