// The host's drawing interface for custom controls, DRAWBOT, as this effect uses it: a drawing reference
// gives a supplier (makes images, brushes and fonts) and a surface (draws them). Names follow the host's
// published names; the layout is our own, shared by the module and by hostsim.
#pragma once

#include "sdk/EffectInterface.h"

extern "C" {

typedef struct _DRAWBOT_DrawRef* DRAWBOT_DrawRef;
typedef struct _DRAWBOT_SupplierRef* DRAWBOT_SupplierRef;
typedef struct _DRAWBOT_SurfaceRef* DRAWBOT_SurfaceRef;
typedef struct _DRAWBOT_ObjectRef* DRAWBOT_ObjectRef;  // images, brushes and fonts, released alike
typedef DRAWBOT_ObjectRef DRAWBOT_ImageRef;
typedef DRAWBOT_ObjectRef DRAWBOT_BrushRef;
typedef DRAWBOT_ObjectRef DRAWBOT_FontRef;
typedef uint8_t DRAWBOT_Boolean;
typedef uint16_t DRAWBOT_UTF16Char;

struct DRAWBOT_PointF32 {
    float x, y;
};
struct DRAWBOT_ColorRGBA {
    float red, green, blue, alpha;
};

enum DRAWBOT_PixelLayout : int32_t {
    kDRAWBOT_PixelLayout_32ARGB_Straight = 4,  // bytes alpha, red, green, blue
    kDRAWBOT_PixelLayout_32BGRA_Straight = 6,  // bytes blue, green, red, alpha
};
enum DRAWBOT_TextAlignment : int32_t {
    kDRAWBOT_TextAlignment_Left = 0,
    kDRAWBOT_TextAlignment_Center = 1,
    kDRAWBOT_TextAlignment_Right = 2,
};
enum DRAWBOT_TextTruncation : int32_t {
    kDRAWBOT_TextTruncation_None = 0,
};

// "DRAWBOT Draw Suite" version 1.
constexpr const char* kDRAWBOT_DrawSuite = "DRAWBOT Draw Suite";
struct DRAWBOT_DrawbotSuite1 {
    SPErr (*GetSupplier)(DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* supplier);
    SPErr (*GetSurface)(DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* surface);
};

// "DRAWBOT Supplier Suite" version 1.
constexpr const char* kDRAWBOT_SupplierSuite = "DRAWBOT Supplier Suite";
struct DRAWBOT_SupplierSuite1 {
    SPErr (*NewBrush)(DRAWBOT_SupplierRef supplier, const DRAWBOT_ColorRGBA* colour, DRAWBOT_BrushRef* brush);
    SPErr (*SupportsText)(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* supported);
    SPErr (*GetDefaultFontSize)(DRAWBOT_SupplierRef supplier, float* size);
    SPErr (*NewDefaultFont)(DRAWBOT_SupplierRef supplier, float size, DRAWBOT_FontRef* font);
    SPErr (*NewImageFromBuffer)(DRAWBOT_SupplierRef supplier, int32_t width, int32_t height, int32_t row_bytes,
                                DRAWBOT_PixelLayout layout, const void* pixels, DRAWBOT_ImageRef* image);
    SPErr (*SupportsPixelLayoutBGRA)(DRAWBOT_SupplierRef supplier, DRAWBOT_Boolean* supported);
    SPErr (*ReleaseObject)(DRAWBOT_ObjectRef object);
};

// "DRAWBOT Surface Suite" version 1.
constexpr const char* kDRAWBOT_SurfaceSuite = "DRAWBOT Surface Suite";
struct DRAWBOT_SurfaceSuite1 {
    SPErr (*DrawString)(DRAWBOT_SurfaceRef surface, DRAWBOT_BrushRef brush, DRAWBOT_FontRef font,
                        const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin, DRAWBOT_TextAlignment alignment,
                        DRAWBOT_TextTruncation truncation, float truncation_width);
    SPErr (*DrawImage)(DRAWBOT_SurfaceRef surface, DRAWBOT_ImageRef image, const DRAWBOT_PointF32* origin,
                       float alpha);
    SPErr (*GetTransformToScreenScale)(DRAWBOT_SurfaceRef surface, float* scale);
};

// "DRAWBOT Image Suite" version 1.
constexpr const char* kDRAWBOT_ImageSuite = "DRAWBOT Image Suite";
struct DRAWBOT_ImageSuite1 {
    SPErr (*SetScaleFactor)(DRAWBOT_ImageRef image, float scale);
};

}  // extern "C"
