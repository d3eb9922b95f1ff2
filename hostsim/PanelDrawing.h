// The host's drawing of custom controls: "PF Effect Custom UI Suite" and the four DRAWBOT suites. Images
// the effect hands over are composited into a panel picture (either byte layout, any scale factor) and text
// is drawn with FreeType and the DejaVu Sans font, as a host's panel would show it.
#pragma once

#include "sdk/Drawbot.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hostsim {

// The grey of the host's effect controls panel behind the custom controls.
constexpr uint8_t kPanelGray = 38;

// A picture of the effect's panel: RGB bytes, scale device pixels per panel unit, panel origin at (0, 0).
struct PanelPicture {
    PanelPicture(int widthUnits, int heightUnits, float scale, uint8_t background);

    int width;   // device pixels
    int height;
    float scale;
    int firstRow = 0;  // the device row of the panel the picture's top row shows: a band of a taller panel
    std::vector<uint8_t> rgb;

    void fillRect(float x, float y, float w, float h, uint8_t value);  // panel units
};

// What the drawing suites answer, and what they were handed. The event's context points here.
struct PanelDrawing {
    PanelPicture* target = nullptr;  // where images and text go; null: only recorded
    float screenScale = 1;           // the surface's screen scale
    bool takesBgra = true;
    bool supportsText = true;

    struct Image {
        int32_t width = 0, height = 0, rowBytes = 0;
        DRAWBOT_PixelLayout layout{};
        float scaleFactor = 1;
        float x = 0, y = 0;  // where it was drawn, panel units
        std::vector<uint8_t> bytes;
    };
    struct Text {
        std::string text;
        float x = 0, y = 0;  // origin: the baseline's start, or its middle when centred
        bool centred = false;
        float fontSize = 0;
    };
    std::vector<Image> images;
    std::vector<Text> texts;
    int liveObjects = 0;  // images, brushes and fonts made and not yet released
};

// Text as the host draws it: DejaVu Sans of this size (panel units), left-aligned or centred at x, on the
// baseline y.
void drawPanelText(PanelPicture& picture, const std::string& text, float x, float baseline, float fontSize,
                   bool centred, DRAWBOT_ColorRGBA colour);

// The suite of this name and version, or null.
const void* drawingSuiteNamed(const std::string& name, int32_t version);

}  // namespace hostsim
