/*
 * Implements the drawing suites a custom control uses, recording text and images in a PanelDrawing
 * and painting them into its target picture when one is set. The draw, supplier and surface
 * references are all the same PanelDrawing pointer under different types, while images, brushes
 * and fonts are small heap objects that lead back to it. Positions arrive in panel units and are
 * multiplied by the picture's scale. A picture may hold just a strip of rows starting at firstRow,
 * so painting works in whole-panel rows and subtracts that offset on writing.
 */
#include "hostsim/PanelDrawing.h"

#include "maths/Samples.h"
#include "sdk/CustomUISuite.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>

namespace hostsim {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";  // Debian's fonts-dejavu-core
constexpr float kDefaultFontSize = 11;

// The font face, loaded once; null when the font file is missing (text is then only recorded).
FT_Face fontFace() {
    // The static initialiser runs once even with several threads, and a failure is remembered as
    // null, not retried. The cast on the second failure path is needed because the lambda's
    // returns must all have the same type.
    static FT_Face face = [] {
        FT_Library library = nullptr;
        FT_Face loaded = nullptr;
        if (FT_Init_FreeType(&library) != 0) return loaded;
        if (FT_New_Face(library, kFontPath, 0, &loaded) != 0) return static_cast<FT_Face>(nullptr);
        return loaded;
    }();
    return face;
}
// The one face is shared, and each loaded character overwrites its glyph slot, so text drawing has
// to be serialised.
std::mutex& fontLock() {
    static std::mutex lock;
    return lock;
}

// The objects handed out as images, brushes and fonts.
struct Object {
    enum class Kind { Image, Brush, Font } kind;
    PanelDrawing* drawing;
    // An index, because a pointer into the vector would dangle once another image is added.
    size_t image = 0;  // index into the drawing's images
    DRAWBOT_ColorRGBA colour{};
    float fontSize = 0;
};

PanelDrawing* drawingOf(const void* ref) { return static_cast<PanelDrawing*>(const_cast<void*>(ref)); }
Object* objectOf(DRAWBOT_ObjectRef ref) { return reinterpret_cast<Object*>(ref); }

DRAWBOT_ObjectRef newObject(Object object) {
    // Paired with the decrement in release, so the count shows how many objects the effect still
    // holds.
    ++object.drawing->liveObjects;
    return reinterpret_cast<DRAWBOT_ObjectRef>(new Object(object));
}

void blend(PanelPicture& picture, int x, int y, const uint8_t rgb[3], float a) {
    // Callers pass whole-panel rows; after this, row 0 is the first row the picture stores.
    y -= picture.firstRow;
    // Writing the test as !(a > 0) also turns away NaN, which would otherwise pass a comparison
    // with a <= 0.
    if (x < 0 || y < 0 || x >= picture.width || y >= picture.height || !(a > 0)) return;
    a = std::min(a, 1.0f);
    uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
    // With a at most 1 the result lies between the old and the new value, so it fits a byte. An
    // old 100, a new 200 and a = 0.25 give 125.
    for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::lround(p[c] + (rgb[c] - p[c]) * a));
}

// Each picture pixel the image covers takes the image pixel under its centre.
void composite(PanelPicture& picture, const PanelDrawing::Image& image) {
    // scaleFactor is image pixels per panel unit. An image 40 pixels wide with factor 2, placed at
    // x = 10 in a picture of scale 2, covers 20 units, so picture columns 20 to 59.
    const float unitsPerImagePixel = 1 / image.scaleFactor;
    const float left = image.x * picture.scale, top = image.y * picture.scale;
    const float right = left + image.width * unitsPerImagePixel * picture.scale;
    const float bottom = top + image.height * unitsPerImagePixel * picture.scale;
    const bool bgra = image.layout == kDRAWBOT_PixelLayout_32BGRA_Straight;
    const int lastRow = picture.firstRow + picture.height;
    // Floor and ceil take in partly covered edge rows, clipped to the rows the picture holds; the
    // index test below then drops those whose centre lies outside the image.
    for (int y = std::max(picture.firstRow, static_cast<int>(std::floor(top))); y < std::min(lastRow, static_cast<int>(std::ceil(bottom))); ++y) {
        const int iy = static_cast<int>(std::floor(((y + 0.5f) / picture.scale - image.y) * image.scaleFactor));
        if (iy < 0 || iy >= image.height) continue;
        for (int x = std::max(0, static_cast<int>(std::floor(left))); x < std::min(picture.width, static_cast<int>(std::ceil(right))); ++x) {
            // Maps the pixel centre back into the image. In a picture of scale 2 with the image at
            // 10 and factor 2, column 20 gives (20.5 / 2 - 10) * 2 = 0.5, so image column 0.
            const int ix = static_cast<int>(std::floor(((x + 0.5f) / picture.scale - image.x) * image.scaleFactor));
            if (ix < 0 || ix >= image.width) continue;
            const uint8_t* s = &image.bytes[static_cast<size_t>(iy) * image.rowBytes + static_cast<size_t>(ix) * 4];
            // Brings both layouts to red, green, blue: BGRA stores blue first and alpha last, ARGB
            // alpha first and blue last. Alpha is straight, so the colours go to the blend without
            // being divided.
            const uint8_t rgb[3] = {bgra ? s[2] : s[1], bgra ? s[1] : s[2], bgra ? s[0] : s[3]};
            blend(picture, x, y, rgb, (bgra ? s[3] : s[0]) / 255.0f);
        }
    }
}

}  // namespace

void drawPanelText(PanelPicture& picture, const std::string& text, float x, float baseline, float fontSize,
                   bool centred, DRAWBOT_ColorRGBA colour) {
    // Held to the end, since both the size set on the face and its glyph slot must stay ours while
    // the text is measured and drawn.
    std::lock_guard<std::mutex> guard(fontLock());
    FT_Face face = fontFace();
    if (face == nullptr) return;
    const float pixelSize = fontSize * picture.scale;
    // The size is in 64ths of a point, and at 72 dpi a point is a pixel. Font size 11 at scale 2
    // is 22 pixels, passed as 1408.
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72) != 0) return;
    float advance = 0;
    // Centring needs the full width before the first glyph is placed, hence a measuring pass.
    // Advances are in 64ths of a pixel. Reading bytes as unsigned keeps codes above 127 from
    // turning negative.
    for (unsigned char ch : text)
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0) advance += face->glyph->advance.x / 64.0f;
    float penX = x * picture.scale - (centred ? advance / 2 : 0);
    const float baselineY = baseline * picture.scale;
    const uint8_t rgb[3] = {tolvar::videoByte(colour.red), tolvar::videoByte(colour.green),
                            tolvar::videoByte(colour.blue)};
    for (unsigned char ch : text) {
        // A character that fails to load is skipped without moving the pen, as in the measuring
        // pass.
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        // Only the drawing position is rounded; penX keeps its fraction, so rounding errors do not
        // add up along the text.
        const int originX = static_cast<int>(std::lround(penX)) + glyph->bitmap_left;
        const int originY = static_cast<int>(std::lround(baselineY)) - glyph->bitmap_top;
        for (unsigned row = 0; row < glyph->bitmap.rows; ++row)
            for (unsigned col = 0; col < glyph->bitmap.width; ++col) {
                // Rows are stepped by pitch, because a bitmap row may be longer than its visible
                // width.
                const uint8_t coverage = glyph->bitmap.buffer[row * glyph->bitmap.pitch + col];
                blend(picture, originX + static_cast<int>(col), originY + static_cast<int>(row), rgb,
                      coverage / 255.0f * colour.alpha);
            }
        penX += glyph->advance.x / 64.0f;
    }
}

namespace {

struct Suites {
    static PF_Err drawingReference(PF_ContextH context, DRAWBOT_DrawRef* reference) {
        *reference = static_cast<DRAWBOT_DrawRef>(context);
        return context != nullptr ? 0 : 1;
    }
    // Supplier and surface are just the draw reference recast. Nothing is allocated, so they do
    // not add to liveObjects.
    static SPErr supplier(DRAWBOT_DrawRef draw, DRAWBOT_SupplierRef* s) {
        *s = reinterpret_cast<DRAWBOT_SupplierRef>(draw);
        return 0;
    }
    static SPErr surface(DRAWBOT_DrawRef draw, DRAWBOT_SurfaceRef* s) {
        *s = reinterpret_cast<DRAWBOT_SurfaceRef>(draw);
        return 0;
    }
    static SPErr newBrush(DRAWBOT_SupplierRef s, const DRAWBOT_ColorRGBA* colour, DRAWBOT_BrushRef* brush) {
        Object object{Object::Kind::Brush, drawingOf(s)};
        object.colour = *colour;
        *brush = newObject(object);
        return 0;
    }
    static SPErr supportsText(DRAWBOT_SupplierRef s, DRAWBOT_Boolean* yes) {
        *yes = drawingOf(s)->supportsText;
        return 0;
    }
    static SPErr defaultFontSize(DRAWBOT_SupplierRef, float* size) {
        *size = kDefaultFontSize;
        return 0;
    }
    static SPErr newFont(DRAWBOT_SupplierRef s, float size, DRAWBOT_FontRef* font) {
        Object object{Object::Kind::Font, drawingOf(s)};
        object.fontSize = size;
        *font = newObject(object);
        return 0;
    }
    static SPErr newImage(DRAWBOT_SupplierRef s, int32_t width, int32_t height, int32_t rowBytes,
                          DRAWBOT_PixelLayout layout, const void* pixels, DRAWBOT_ImageRef* image) {
        PanelDrawing* drawing = drawingOf(s);
        // A row must hold at least width pixels of 4 bytes, or reads in composite would leave it.
        // Only the two straight-alpha layouts are accepted.
        if (width < 1 || height < 1 || rowBytes < 4 * width || pixels == nullptr ||
            (layout != kDRAWBOT_PixelLayout_32BGRA_Straight && layout != kDRAWBOT_PixelLayout_32ARGB_Straight))
            return 1;
        const auto* bytes = static_cast<const uint8_t*>(pixels);
        PanelDrawing::Image made;
        made.width = width;
        made.height = height;
        made.rowBytes = rowBytes;
        made.layout = layout;
        // Copies whole rows with their padding, so the effect may free its pixels as soon as this
        // returns.
        made.bytes.assign(bytes, bytes + static_cast<size_t>(rowBytes) * height);
        drawing->images.push_back(std::move(made));
        Object object{Object::Kind::Image, drawing};
        object.image = drawing->images.size() - 1;
        *image = newObject(object);
        return 0;
    }
    static SPErr supportsBgra(DRAWBOT_SupplierRef s, DRAWBOT_Boolean* yes) {
        *yes = drawingOf(s)->takesBgra;
        return 0;
    }
    static SPErr release(DRAWBOT_ObjectRef ref) {
        Object* object = objectOf(ref);
        if (object == nullptr) return 1;
        // Must precede the delete, since the drawing is reached through the object. Releasing an
        // image frees only this handle; its pixels stay in the drawing's list for later
        // inspection.
        --object->drawing->liveObjects;
        delete object;
        return 0;
    }
    static SPErr drawString(DRAWBOT_SurfaceRef s, DRAWBOT_BrushRef brush, DRAWBOT_FontRef font,
                            const DRAWBOT_UTF16Char* text, const DRAWBOT_PointF32* origin,
                            DRAWBOT_TextAlignment alignment, DRAWBOT_TextTruncation, float) {
        PanelDrawing* drawing = drawingOf(s);
        PanelDrawing::Text drawn;
        // The text ends at a zero unit. Each unit outside ASCII becomes one '?', so a character
        // made of a surrogate pair yields two.
        for (const DRAWBOT_UTF16Char* c = text; *c != 0; ++c) drawn.text.push_back(static_cast<char>(*c < 128 ? *c : '?'));
        drawn.x = origin->x;
        drawn.y = origin->y;
        drawn.centred = alignment == kDRAWBOT_TextAlignment_Center;
        drawn.fontSize = objectOf(font)->fontSize;
        drawing->texts.push_back(drawn);
        // The text was recorded above, so it can be checked even with no target picture or no
        // font.
        if (drawing->target != nullptr)
            drawPanelText(*drawing->target, drawn.text, drawn.x, drawn.y, drawn.fontSize, drawn.centred,
                          objectOf(brush)->colour);
        return 0;
    }
    static SPErr drawImage(DRAWBOT_SurfaceRef s, DRAWBOT_ImageRef ref, const DRAWBOT_PointF32* origin, float) {
        PanelDrawing* drawing = drawingOf(s);
        PanelDrawing::Image& image = drawing->images[objectOf(ref)->image];
        // The position is stored on the image itself, so drawing it again replaces the recorded
        // one. A scale factor has to be set before this call to affect what is painted.
        image.x = origin->x;
        image.y = origin->y;
        if (drawing->target != nullptr) composite(*drawing->target, image);
        return 0;
    }
    static SPErr screenScale(DRAWBOT_SurfaceRef s, float* scale) {
        *scale = drawingOf(s)->screenScale;
        return 0;
    }
    static SPErr setScaleFactor(DRAWBOT_ImageRef ref, float scale) {
        Object* object = objectOf(ref);
        // Turns away zero, negative numbers and NaN, because composite divides by this factor.
        if (!(scale > 0)) return 1;
        object->drawing->images[object->image].scaleFactor = scale;
        return 0;
    }
};

}  // namespace

// Sizes round up, so a partly covered last pixel is kept, and are at least 1: 10 units at scale
// 1.25 give 13 pixels. The buffer size reads width and height, so both must be initialised before
// it.
PanelPicture::PanelPicture(int widthUnits, int heightUnits, float pictureScale, uint8_t background)
    : width(std::max(1, static_cast<int>(std::ceil(widthUnits * pictureScale)))),
      height(std::max(1, static_cast<int>(std::ceil(heightUnits * pictureScale)))),
      scale(pictureScale),
      rgb(static_cast<size_t>(width) * height * 3, background) {}

void PanelPicture::fillRect(float x, float y, float w, float h, uint8_t value) {
    const int x0 = std::max(0, static_cast<int>(std::lround(x * scale)));
    const int y0 = std::max(0, static_cast<int>(std::lround(y * scale)) - firstRow);
    // Both edges are rounded, not the width, so neighbouring rectangles meet without gap or
    // overlap. At scale 1.5, x = 1 with w = 1 fills column 2, and the next one at x = 2 starts at
    // column 3.
    const int x1 = std::min(width, static_cast<int>(std::lround((x + w) * scale)));
    const int y1 = std::min(height, static_cast<int>(std::lround((y + h) * scale)) - firstRow);
    for (int yy = y0; yy < y1; ++yy)
        std::fill(rgb.begin() + (static_cast<size_t>(yy) * width + x0) * 3,
                  rgb.begin() + (static_cast<size_t>(yy) * width + std::max(x0, x1)) * 3, value);
}

const void* drawingSuiteNamed(const std::string& name, int32_t version) {
    // The tables are static because the effect keeps pointers to them after this function returns.
    static constexpr PF_EffectCustomUISuite1 customUi{Suites::drawingReference};
    static constexpr DRAWBOT_DrawbotSuite1 draw{Suites::supplier, Suites::surface};
    static constexpr DRAWBOT_SupplierSuite1 supplier{Suites::newBrush,  Suites::supportsText, Suites::defaultFontSize,
                                                     Suites::newFont,   Suites::newImage,     Suites::supportsBgra,
                                                     Suites::release};
    static constexpr DRAWBOT_SurfaceSuite1 surface{Suites::drawString, Suites::drawImage, Suites::screenScale};
    static constexpr DRAWBOT_ImageSuite1 image{Suites::setScaleFactor};
    if (version != 1) return nullptr;
    if (name == kPFEffectCustomUISuite) return &customUi;
    if (name == kDRAWBOT_DrawSuite) return &draw;
    if (name == kDRAWBOT_SupplierSuite) return &supplier;
    if (name == kDRAWBOT_SurfaceSuite) return &surface;
    if (name == kDRAWBOT_ImageSuite) return &image;
    return nullptr;
}

}  // namespace hostsim
