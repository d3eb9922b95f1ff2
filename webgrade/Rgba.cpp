/*
 * Flattens a picture's samples into a byte string, copying 8-bit ones unchanged and converting
 * floats one by one in the same order.
 */
#include "webgrade/Rgba.h"

#include "cli/PictureWorld.h"
#include "maths/Samples.h"

namespace webgrade {

std::string rgbaOf(const tolvarcli::Picture& picture) {
    if (picture.eightBit()) return std::string(picture.bytes.begin(), picture.bytes.end());
    std::string bytes(picture.floats.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(tolvar::videoByte(picture.floats[i]));
    return bytes;
}

}  // namespace webgrade
