// Colours picked into the effect's swatches: from the page's colour chooser or from the picture.
#include "webgrade/Session.h"
#include "cli/PictureWorld.h"

#include <algorithm>
#include <stdexcept>

namespace webgrade {

bool Session::pickColor(const std::string& key, uint8_t red, uint8_t green, uint8_t blue) {
    const std::lock_guard lock(mutex_);
    return pickLocked(key, PF_Pixel{255, red, green, blue});
}

bool Session::pickFromPicture(const std::string& key, long frame, int x, int y, int area, bool afterPrimaries) {
    if (x < 0 || y < 0 || x >= frames_.width() || y >= frames_.height()) return false;
    const auto source = frames_.frame(frame);
    const std::lock_guard lock(mutex_);
    const tolvarcli::Picture keyInput = afterPrimaries ? keyInputLocked(*source, frame) : tolvarcli::Picture{};
    const tolvarcli::Picture& picture = afterPrimaries ? keyInput : *source;
    const int reach = area / 2;
    const int x0 = std::max(0, x - reach), x1 = std::min(picture.width - 1, x + reach);
    const int y0 = std::max(0, y - reach), y1 = std::min(picture.height - 1, y + reach);
    // The average of the square's samples, rounded to 8 bits as a swatch holds it.
    const auto channel = [&](int c) {
        double sum = 0;
        for (int sy = y0; sy <= y1; ++sy)
            for (int sx = x0; sx <= x1; ++sx) {
                const size_t at = (static_cast<size_t>(sy) * picture.width + sx) * 4 + static_cast<size_t>(c);
                sum += picture.eightBit() ? picture.bytes[at] / 255.0 : picture.floats[at];
            }
        return tolvarcli::eightBitOf(static_cast<float>(sum / ((x1 - x0 + 1) * (y1 - y0 + 1))));
    };
    return pickLocked(key, PF_Pixel{255, channel(0), channel(1), channel(2)});
}

// The whole frame rendered with the HSL correction and the vignette off. They are the only steps after the key
// (the key weighs the HSL correction; the vignette follows it), so what is left is the colour the key reads.
// The full frame, not the area alone, so that steps reading neighbours (sharpening) see what they see in a render.
tolvarcli::Picture Session::keyInputLocked(const tolvarcli::Picture& frame, long time) {
    const Values kept = values();
    for (const char* step : {"HSL On", "Vignette On"}) host_.params()[host_.indexOf(step)].u.bd.value = 0;
    const hostsim::PixelKind kind = tolvarcli::kindFor(host_.app(), frame);
    hostsim::World input = tolvarcli::worldOf(frame, kind);
    hostsim::World output(kind, frame.width, frame.height);
    hostsim::RenderCall call;
    call.time = static_cast<A_long>(time);
    call.layerWidth = frame.width;
    call.layerHeight = frame.height;
    const PF_Err result = hostsim::render(host_, input, output, call);
    restore(kept);
    if (result != PF_Err_NONE) throw std::runtime_error("the effect refused the frame (error " + std::to_string(result) + ")");
    tolvarcli::Picture seen = frame;
    tolvarcli::copyBack(output, seen);
    return seen;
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

}  // namespace webgrade
