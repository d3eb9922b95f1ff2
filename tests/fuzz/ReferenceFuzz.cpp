// libFuzzer target: the reference picture (binary PPM) the companion leaves in the cache folder.
#include "compare/RefPic.h"
#include "tests/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const auto picture = tolvar::parsePpm(data, size)) {
        fuzz::require(picture->width >= 1 && picture->width <= tolvar::kRefPicMaxSide);
        fuzz::require(picture->height >= 1 && picture->height <= tolvar::kRefPicMaxSide);
        fuzz::require(picture->pixels.size() == static_cast<size_t>(picture->width) * picture->height * 3);
        fuzz::require(picture->pixels.size() <= size);
    }
    return 0;
}
