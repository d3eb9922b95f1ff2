// Colours picked into the effect's swatches: from the page's colour chooser or from the picture.
#include "webgrade/Session.h"
#include "cli/PictureWorld.h"

#include <algorithm>

namespace webgrade {

bool Session::pickColor(const std::string& key, uint8_t red, uint8_t green, uint8_t blue) {
    const std::lock_guard lock(mutex_);
    return pickLocked(key, PF_Pixel{255, red, green, blue});
}

bool Session::pickFromPicture(const std::string& key, long frame, int x, int y, int area) {
    if (x < 0 || y < 0 || x >= frames_.width() || y >= frames_.height()) return false;
    const auto picture = frames_.frame(frame);
    const int reach = area / 2;
    const int x0 = std::max(0, x - reach), x1 = std::min(picture->width - 1, x + reach);
    const int y0 = std::max(0, y - reach), y1 = std::min(picture->height - 1, y + reach);
    // The average of the square's samples, rounded to 8 bits as a swatch holds it.
    const auto channel = [&](int c) {
        double sum = 0;
        for (int sy = y0; sy <= y1; ++sy)
            for (int sx = x0; sx <= x1; ++sx) {
                const size_t at = (static_cast<size_t>(sy) * picture->width + sx) * 4 + static_cast<size_t>(c);
                sum += picture->eightBit() ? picture->bytes[at] / 255.0 : picture->floats[at];
            }
        return tolvarcli::eightBitOf(static_cast<float>(sum / ((x1 - x0 + 1) * (y1 - y0 + 1))));
    };
    const std::lock_guard lock(mutex_);
    return pickLocked(key, PF_Pixel{255, channel(0), channel(1), channel(2)});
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
