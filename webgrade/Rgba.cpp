/*
 * Turns pixels into tightly packed RGBA bytes, from a picture or straight from a host's frame.
 * Both paths copy 8-bit samples unchanged and put float ones through tolvar::videoByte; the host
 * path also reorders the channels.
 */
#include "webgrade/Rgba.h"

#include "maths/Samples.h"
#include "webgrade/Bands.h"

namespace webgrade {

std::string rgbaOf(const tolvartool::Picture& picture) {
    if (picture.eightBit()) return std::string(picture.bytes.begin(), picture.bytes.end());
    std::string bytes(picture.floats.size(), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(tolvar::videoByte(picture.floats[i]));
    return bytes;
}

std::string rgbaOf(const hostsim::World& world, const Region& part) {
    // Indexed by output channel, giving where that channel sits in the source pixel: a blue,
    // green, red, alpha layout would give {2, 1, 0, 3}.
    const hostsim::PixelKind kind = world.kind();
    const int order[4] = {hostsim::World::redIndex(kind), hostsim::World::greenIndex(kind),
                          hostsim::World::blueIndex(kind), hostsim::World::alphaIndex(kind)};
    std::string bytes(static_cast<size_t>(part.width) * part.height * 4, '\0');
    inBands(part.height, bandsFor(part.height), [&](int, int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            // `y` counts from the top of the part, so the output starts at 0 while the reads below
            // add part.y.
            auto* to = reinterpret_cast<uint8_t*>(bytes.data()) + static_cast<size_t>(y) * part.width * 4;
            if (kind == hostsim::PixelKind::Bgra32f) {
                const float* row = world.pixelFloat(part.x, part.y + y);
                for (int x = 0; x < part.width; ++x, row += 4)
                    for (int c = 0; c < 4; ++c) *to++ = tolvar::videoByte(row[order[c]]);
            } else {
                const uint8_t* row = world.pixel8(part.x, part.y + y);
                for (int x = 0; x < part.width; ++x, row += 4)
                    for (int c = 0; c < 4; ++c) *to++ = row[order[c]];
            }
        }
    });
    return bytes;
}

}  // namespace webgrade
