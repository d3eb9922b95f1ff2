/*
 * Describes a picture to the card without copying its pixels; dividing the pixel count avoids an
 * overflowing width times height.
 */
#include "host/CardReference.h"

namespace tolvar {

CardReference cardReferenceOf(const RefPic& picture) {
    if (picture.width < 1 || picture.height < 1 ||
        picture.pixels.size() / 3 / static_cast<size_t>(picture.width) < static_cast<size_t>(picture.height))
        return {};
    return {picture.pixels.data(), picture.width, picture.height, picture.serial};
}

}  // namespace tolvar
