#include "cli/PictureWorld.h"

#include "maths/Samples.h"

namespace tolvarcli {

namespace {

using hostsim::PixelKind;

// Calls move(x, y, c, w) for channel c (red, green, blue, alpha) of every pixel, with w its place in the
// host's channel order; moving into the world and back out share this walk.
template <typename Move>
void forEachChannel(int width, int height, PixelKind kind, Move move) {
    const int order[4] = {hostsim::World::redIndex(kind), hostsim::World::greenIndex(kind),
                          hostsim::World::blueIndex(kind), hostsim::World::alphaIndex(kind)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) move(x, y, (static_cast<size_t>(y) * width + x) * 4 + c, order[c]);
}

}  // namespace

PixelKind kindFor(hostsim::HostApp app, const Picture& picture) {
    if (!picture.eightBit()) return PixelKind::Bgra32f;
    return app == hostsim::HostApp::Premiere ? PixelKind::Bgra8 : PixelKind::Argb8;
}

hostsim::World worldOf(const Picture& picture, PixelKind kind) {
    hostsim::World world(kind, picture.width, picture.height);
    const bool floats = kind == PixelKind::Bgra32f;
    forEachChannel(picture.width, picture.height, kind, [&](int x, int y, size_t i, int w) {
        if (!floats) world.pixel8(x, y)[w] = picture.bytes[i];
        else if (picture.eightBit()) world.pixelFloat(x, y)[w] = picture.bytes[i] * (1.0f / 255);
        else world.pixelFloat(x, y)[w] = picture.floats[i];
    });
    return world;
}

void copyBack(const hostsim::World& world, Picture& picture) {
    const bool floats = world.kind() == PixelKind::Bgra32f;
    forEachChannel(picture.width, picture.height, world.kind(), [&](int x, int y, size_t i, int w) {
        if (!floats) picture.bytes[i] = world.pixel8(x, y)[w];
        else if (picture.eightBit()) picture.bytes[i] = tolvar::videoByte(world.pixelFloat(x, y)[w]);
        else picture.floats[i] = world.pixelFloat(x, y)[w];
    });
}

}  // namespace tolvarcli
