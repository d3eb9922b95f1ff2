/*
 * Paints a custom control into a software canvas and passes it to the host as one image, with the
 * labels drawn over it by the host's own text calls. drawCustomControl gathers the drawing suites,
 * settles pixel layout and scale, has paintCustomControl fill the canvas and collect the labels,
 * then draws image and labels in that order. The event is marked handled only after the image was
 * drawn; a failure before that returns without a report.
 */
#include "ui/DrawEvent.h"

#include "controls/ControlTable.h"
#include "controls/CustomSizes.h"
#include "diagnostics/Log.h"
#include "maths/Samples.h"
#include "sdk/CustomUISuite.h"
#include "sdk/HostKind.h"
#include "ui/CustomEvent.h"
#include "ui/Canvas.h"
#include "ui/PaintControl.h"
#include "ui/Palette.h"

#include <array>
#include <cmath>
#include <optional>

namespace tolvar {

namespace {

// Used when the host offers no default size or fails to give one.
constexpr float kDefaultFontSize = 11;
constexpr int kSmallestDrawnSide = 4;

// Width and height of the last draw logged, per custom kind; touched only by draws on the panel's thread.
struct DrawSize {
    A_long width = 0;
    A_long height = 0;
};
std::array<DrawSize, 16> lastDrawSize;

// Logs a kind's draw only when its width or height differs from the last one logged, so repeated
// redraws during a drag add no lines.
void logSizeChange(CustomKind kind, const PF_Rect& frame, float scale, bool bgra) {
    const A_long w = frame.right - frame.left, h = frame.bottom - frame.top;
    // The mask keeps the index within the 16 entries.
    DrawSize& last = lastDrawSize[static_cast<int>(kind) & 15];
    if (w == last.width && h == last.height) return;
    last = {w, h};
    logUi("draw %d: frame %d,%d to %d,%d (%d x %d); screen scale %.2f; bgra %d", static_cast<int>(kind), frame.left,
          frame.top, frame.right, frame.bottom, w, h, static_cast<double>(scale), bgra ? 1 : 0);
}

// What the helpers below need for one draw. The suite pointers are borrowed from drawCustomControl
// and must not be kept beyond it.
struct Drawbot {
    const DRAWBOT_SupplierSuite1* supplier;
    const DRAWBOT_SurfaceSuite1* surface;
    const DRAWBOT_ImageSuite1* image;  // may be null: no scaling then
    DRAWBOT_SupplierRef supplierRef;
    DRAWBOT_SurfaceRef surfaceRef;
};

// One image of the canvas at the frame's top left; false when the host could not take it.
bool drawImage(const Drawbot& d, const Canvas& canvas, bool bgra, const PF_Rect& frame) {
    // Lives until the function returns, so the buffer outlasts the image, which is released before
    // that.
    const std::vector<uint8_t> bytes = canvasBytes(canvas, bgra);
    DRAWBOT_ImageRef image = nullptr;
    const DRAWBOT_PixelLayout layout = bgra ? kDRAWBOT_PixelLayout_32BGRA_Straight : kDRAWBOT_PixelLayout_32ARGB_Straight;
    // A row is 4 * width bytes, without padding, just as canvasBytes packs it.
    if (d.supplier->NewImageFromBuffer(d.supplierRef, canvas.width(), canvas.height(), 4 * canvas.width(), layout,
                                       bytes.data(), &image) != 0 ||
        image == nullptr)
        return false;
    // Tells the host how many pixels make one unit: a frame 200 wide at scale 2 has an image of
    // 400 pixels that must still cover 200 units.
    if (canvas.scale() != 1 && d.image != nullptr) d.image->SetScaleFactor(image, canvas.scale());
    const DRAWBOT_PointF32 origin{static_cast<float>(frame.left), static_cast<float>(frame.top)};
    const bool drawn = d.surface->DrawImage(d.surfaceRef, image, &origin, 1.0f) == 0;
    // Released whether or not the drawing succeeded.
    d.supplier->ReleaseObject(image);
    return drawn;
}

// Labels are optional: where the host lacks a text call or font, the function returns and the
// image stands without them.
void drawTexts(const Drawbot& d, const TextItems& texts) {
    if (texts.empty() || d.supplier->SupportsText == nullptr || d.supplier->NewDefaultFont == nullptr ||
        d.supplier->NewBrush == nullptr || d.surface->DrawString == nullptr)
        return;
    DRAWBOT_Boolean supported = 0;
    if (d.supplier->SupportsText(d.supplierRef, &supported) != 0 || !supported) return;
    float fontSize = kDefaultFontSize;
    if (d.supplier->GetDefaultFontSize != nullptr && d.supplier->GetDefaultFontSize(d.supplierRef, &fontSize) != 0)
        fontSize = kDefaultFontSize;
    DRAWBOT_FontRef font = nullptr;
    if (d.supplier->NewDefaultFont(d.supplierRef, fontSize, &font) != 0 || font == nullptr) return;
    for (const TextItem& item : texts) {
        const DRAWBOT_ColorRGBA colour{item.colour.r, item.colour.g, item.colour.b, 1.0f};
        DRAWBOT_BrushRef brush = nullptr;
        // Without a brush only this label is skipped.
        if (d.supplier->NewBrush(d.supplierRef, &colour, &brush) != 0 || brush == nullptr) continue;
        // Zero-filled and one longer than the longest label, so a terminating zero always remains
        // after the copy.
        std::array<DRAWBOT_UTF16Char, TextItem::kMostCharacters + 1> wide{};
        const size_t length = std::min(item.text.size(), TextItem::kMostCharacters);
        // Going through unsigned char keeps bytes above 127 from turning negative when widened.
        for (size_t k = 0; k < length; ++k) wide[k] = static_cast<unsigned char>(item.text[k]);
        // Turns a top edge into a baseline: y = -20 at font size 11 gives 31.
        const DRAWBOT_PointF32 origin{item.x, item.y >= 0 ? item.y : fontSize - item.y};
        d.surface->DrawString(d.surfaceRef, brush, font, wide.data(), &origin,
                              item.centred ? kDRAWBOT_TextAlignment_Center : kDRAWBOT_TextAlignment_Left,
                              kDRAWBOT_TextTruncation_None, 0);
        d.supplier->ReleaseObject(brush);
    }
    d.supplier->ReleaseObject(font);
}

}  // namespace

// Rows from y = 0 on, four bytes a pixel and fully opaque. The 255 comes last for BGRA and first
// for ARGB, matching the layout drawImage names; the two must change together.
std::vector<uint8_t> canvasBytes(const Canvas& canvas, bool bgra) {
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(canvas.width()) * canvas.height() * 4);
    for (int32_t y = 0; y < canvas.height(); ++y) {
        for (int32_t x = 0; x < canvas.width(); ++x) {
            const Rgb p = canvas.pixel(x, y);
            if (bgra)
                bytes.insert(bytes.end(), {videoByte(p.b), videoByte(p.g), videoByte(p.r), 255});
            else
                bytes.insert(bytes.end(), {255, videoByte(p.r), videoByte(p.g), videoByte(p.b)});
        }
    }
    return bytes;
}

void drawCustomControl(const PF_InData* in, const PF_OutData* out, PF_ParamDef* params[], PF_EventExtra* event) {
    if (in == nullptr || out == nullptr || event == nullptr || event->area != PF_EA_CONTROL) return;
    const std::optional<CustomKind> kind = customKindOf(*event);
    if (!kind) return;

    SPBasicSuite* basic = in->pica_basicP;
    ScopedSuite<PF_EffectCustomUISuite1> customUi(basic, kPFEffectCustomUISuite, 1);
    if (!customUi || customUi->PF_GetDrawingReference == nullptr) return;
    DRAWBOT_DrawRef reference = nullptr;
    if (customUi->PF_GetDrawingReference(event->contextH, &reference) != 0 || reference == nullptr) return;
    ScopedSuite<DRAWBOT_DrawbotSuite1> draw(basic, kDRAWBOT_DrawSuite, 1);
    ScopedSuite<DRAWBOT_SupplierSuite1> supplier(basic, kDRAWBOT_SupplierSuite, 1);
    ScopedSuite<DRAWBOT_SurfaceSuite1> surface(basic, kDRAWBOT_SurfaceSuite, 1);
    ScopedSuite<DRAWBOT_ImageSuite1> image(basic, kDRAWBOT_ImageSuite, 1);
    if (!draw || !supplier || !surface || draw->GetSupplier == nullptr || draw->GetSurface == nullptr ||
        supplier->NewImageFromBuffer == nullptr || supplier->ReleaseObject == nullptr ||
        surface->DrawImage == nullptr)
        return;
    // The image suite is kept only if it can set a scale factor; otherwise the pointer is null and
    // the scale stays 1.
    Drawbot d{supplier.get(), surface.get(), image && image->SetScaleFactor != nullptr ? image.get() : nullptr,
              nullptr, nullptr};
    if (draw->GetSupplier(reference, &d.supplierRef) != 0 || draw->GetSurface(reference, &d.surfaceRef) != 0 ||
        d.supplierRef == nullptr || d.surfaceRef == nullptr)
        return;

    // BGRA is assumed unless the host answers otherwise.
    DRAWBOT_Boolean bgra = 1;
    if (supplier->SupportsPixelLayoutBGRA != nullptr) supplier->SupportsPixelLayoutBGRA(d.supplierRef, &bgra);
    float scale = 1;
    float reported = 0;
    // A screen scale counts only if the image can be scaled back, or it would be drawn too large.
    // Reports outside 1 to 4 are ignored.
    if (d.image != nullptr && surface->GetTransformToScreenScale != nullptr &&
        surface->GetTransformToScreenScale(d.surfaceRef, &reported) == 0 && reported >= 1 && reported <= 4)
        scale = reported;

    const PF_Rect& frame = event->current_frame;
    logSizeChange(*kind, frame, scale, bgra != 0);
    const A_long w = frame.right - frame.left, h = frame.bottom - frame.top;
    if (w < kSmallestDrawnSide || h < kSmallestDrawnSide) return;
    // Comes after the size check, so a collapsed frame's width is never recorded.
    recordWidth(*kind, w);

    // Rounded up so that a fractional scale still covers the last unit: 101 units at 1.5 make
    // 151.5, hence 152 pixels. The frame's corner is the origin, so painters work in the same
    // panel coordinates as the mouse handling.
    Canvas canvas(std::max(1, static_cast<int32_t>(std::ceil(scale * static_cast<float>(w)))),
                  std::max(1, static_cast<int32_t>(std::ceil(scale * static_cast<float>(h)))), scale,
                  static_cast<float>(frame.left), static_cast<float>(frame.top), palette::kBackground);
    TextItems texts;
    const PanelFrame panelFrame{static_cast<float>(frame.left), static_cast<float>(frame.top), static_cast<float>(w),
                                static_cast<float>(h)};
    paintCustomControl(canvas, *kind, panelFrame, params, texts);
    if (!drawImage(d, canvas, bgra != 0, frame)) return;
    drawTexts(d, texts);
    event->evt_out_flags |= PF_EO_HANDLED_EVENT;
}

}  // namespace tolvar
