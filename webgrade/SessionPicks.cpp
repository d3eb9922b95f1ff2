// Colours picked into the effect's swatches: from the page's colour chooser or from the picture.
#include "maths/Samples.h"
#include "toolkit/PictureWorld.h"
#include "webgrade/Session.h"

#include <algorithm>
#include <stdexcept>

namespace webgrade {

bool Session::pickColor(const std::string& key, uint8_t red, uint8_t green, uint8_t blue) {
    const std::lock_guard lock(mutex_);
    return pickLocked(key, PF_Pixel{255, red, green, blue});
}

bool Session::pickFromPicture(const std::string& key, long frame, int x, int y, int area, bool afterPrimaries) {
    if (x < 0 || y < 0 || x >= frames_.width() || y >= frames_.height()) return false;
    const int reach = area / 2;
    return pickFromBox(key, frame, std::max(0, x - reach), std::max(0, y - reach),
                       std::min(frames_.width() - 1, x + reach), std::min(frames_.height() - 1, y + reach), afterPrimaries);
}

bool Session::pickFromBox(const std::string& key, long frame, int x0, int y0, int x1, int y1, bool afterPrimaries) {
    if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0 || x1 >= frames_.width() || y1 >= frames_.height()) return false;
    const auto source = frames_.frame(frame);
    const std::lock_guard lock(mutex_);
    const tolvartool::Picture keyInput = afterPrimaries ? keyInputLocked(*source, frame) : tolvartool::Picture{};
    const tolvartool::Picture& picture = afterPrimaries ? keyInput : *source;
    // The average of the box's samples, rounded to 8 bits as a swatch holds it.
    const auto channel = [&](int c) {
        double sum = 0;
        for (int sy = y0; sy <= y1; ++sy)
            for (int sx = x0; sx <= x1; ++sx) {
                const size_t at = (static_cast<size_t>(sy) * picture.width + sx) * 4 + static_cast<size_t>(c);
                sum += picture.eightBit() ? picture.bytes[at] / 255.0 : picture.floats[at];
            }
        return tolvar::videoByte(static_cast<float>(sum / (static_cast<double>(x1 - x0 + 1) * (y1 - y0 + 1))));
    };
    return pickLocked(key, PF_Pixel{255, channel(0), channel(1), channel(2)});
}

// The whole frame rendered with the HSL correction and the vignette off. They are the only steps after the key
// (the key weighs the HSL correction; the vignette follows it), so what is left is the colour the key reads.
// The full frame, not the area alone, so that steps reading neighbours (sharpening) see what they see in a render.
// Rendered as no instance of the companion's (key 0), so no live value, request or comparison view reaches it.
tolvartool::Picture Session::keyInputLocked(const tolvartool::Picture& frame, long time) {
    const Values kept = values();
    for (const char* step : {"HSL On", "Vignette On"}) host_.params()[host_.indexOf(step)].u.bd.value = 0;
    try {
        tolvartool::Picture seen = renderedLocked(frame, time, 0);
        restore(kept);
        return seen;
    } catch (...) {
        restore(kept);
        throw;
    }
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
