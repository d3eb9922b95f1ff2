/*
 * Moves pixels between a picture's packed RGBA and a host frame, whose channel order depends on
 * its pixel kind. A kind is chosen from the host and the picture's depth, a frame of that kind is
 * filled from the picture, and after rendering the values go back into the picture's own vectors.
 * Both directions index `bytes` or `floats` without resizing, so the one matching the picture's
 * type must already hold width * height * 4 values.
 */
#include "toolkit/PictureWorld.h"

#include "maths/Samples.h"

namespace tolvartool {

namespace {

using hostsim::PixelKind;

// Calls move(sample, i) for channel c (red, green, blue, alpha) of every pixel: `sample` is the channel in the
// world's row (rowOf(y), in the host's channel order), i its place in the picture's RGBA. Moving into the world
// and back out share this walk.
template <typename RowOf, typename Move>
void forEachChannel(int width, int height, PixelKind kind, RowOf rowOf, Move move) {
    // For a row laid out blue, green, red, alpha this is {2, 1, 0, 3}, so red (c = 0) is found at
    // row[x * 4 + 2].
    const size_t order[4] = {size_t(hostsim::World::redIndex(kind)), size_t(hostsim::World::greenIndex(kind)),
                             size_t(hostsim::World::blueIndex(kind)), size_t(hostsim::World::alphaIndex(kind))};
    for (int y = 0; y < height; ++y) {
        auto* row = rowOf(y);
        // Widened before multiplying, since 2^29 pixels times 4 would overflow a 32-bit int. The
        // world's row is looked up separately, so its rows need not be packed like the picture's.
        const size_t start = static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x)
            for (size_t c = 0; c < 4; ++c) move(row[x * 4 + order[c]], start + x * 4 + c);
    }
}

}  // namespace

PixelKind kindFor(hostsim::HostApp app, const Picture& picture) {
    // 16-bit and half pictures go this way too, as their samples are held in `floats`.
    if (!picture.eightBit()) return PixelKind::Bgra32f;
    return app == hostsim::HostApp::Premiere ? PixelKind::Bgra8 : PixelKind::Argb8;
}

hostsim::World worldOf(const Picture& picture, PixelKind kind) {
    hostsim::World world(kind, picture.width, picture.height);
    const auto bytes = [&](int y) { return world.pixel8(0, y); };
    const auto floats = [&](int y) { return world.pixelFloat(0, y); };
    // An 8-bit kind reads `bytes`, so it needs an 8-bit picture. The reverse mix is allowed: in a
    // float frame, byte 51 becomes 0.2 and 255 becomes 1.
    if (kind != PixelKind::Bgra32f)
        forEachChannel(picture.width, picture.height, kind, bytes, [&](uint8_t& w, size_t i) { w = picture.bytes[i]; });
    else if (picture.eightBit())
        forEachChannel(picture.width, picture.height, kind, floats,
                       [&](float& w, size_t i) { w = picture.bytes[i] * (1.0f / 255); });
    else
        forEachChannel(picture.width, picture.height, kind, floats, [&](float& w, size_t i) { w = picture.floats[i]; });
    return world;
}

// The walk takes its size from the picture, so the world must be at least as large. An 8-bit
// picture rendered in a float frame returns to bytes through videoByte.
void copyBack(const hostsim::World& world, Picture& picture) {
    const PixelKind kind = world.kind();
    const auto bytes = [&](int y) { return world.pixel8(0, y); };
    const auto floats = [&](int y) { return world.pixelFloat(0, y); };
    if (kind != PixelKind::Bgra32f)
        forEachChannel(picture.width, picture.height, kind, bytes,
                       [&](const uint8_t& w, size_t i) { picture.bytes[i] = w; });
    else if (picture.eightBit())
        forEachChannel(picture.width, picture.height, kind, floats,
                       [&](const float& w, size_t i) { picture.bytes[i] = tolvar::videoByte(w); });
    else
        forEachChannel(picture.width, picture.height, kind, floats,
                       [&](const float& w, size_t i) { picture.floats[i] = w; });
}

}  // namespace tolvartool
