/*
 * Owns the memory of the frames a simulated host hands out and sends the RENDER command with them.
 * A World is one block of rows, reached through the channel order of its kind, so that set and get
 * deal in colours whatever the layout. render fills the host's input record, lends the input world
 * to parameter 0 and the output world as a layer record, then runs the command. Both layer records
 * point into the worlds' own memory, not at copies.
 */
#include "hostsim/HostRender.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace hostsim {

namespace {

size_t pixelBytes(PixelKind kind) { return kind == PixelKind::Bgra32f ? 16 : 4; }

}  // namespace

// The initialisers rely on the order the members are declared in: the row length gives the size,
// and the size gives the block. Ten float pixels with 8 bytes of padding make rows of 168 bytes. A
// world of size 0 holds no block, which is why null counts as a failure only for other sizes.
World::World(PixelKind kind, int width, int height, int rowPaddingBytes)
    : kind_(kind),
      width_(width),
      height_(height),
      rowbytes_(static_cast<A_long>(static_cast<size_t>(width) * pixelBytes(kind) + static_cast<size_t>(rowPaddingBytes))),
      size_(static_cast<size_t>(rowbytes_) * static_cast<size_t>(height)),
      bytes_(size_ == 0 ? nullptr : static_cast<std::byte*>(std::calloc(size_, 1))) {
    if (size_ != 0 && !bytes_) throw std::bad_alloc();
}

// Uncleared memory is enough here, because the copy overwrites the whole block, row padding
// included.
World::World(const World& other)
    : kind_(other.kind_),
      width_(other.width_),
      height_(other.height_),
      rowbytes_(other.rowbytes_),
      size_(other.size_),
      bytes_(size_ == 0 ? nullptr : static_cast<std::byte*>(std::malloc(size_))) {
    if (size_ != 0 && !bytes_) throw std::bad_alloc();
    if (size_ != 0) std::memcpy(bytes_.get(), other.bytes_.get(), size_);
}

World& World::operator=(const World& other) {
    // The copy is complete before it is moved in, so a failed allocation throws and leaves this
    // world as it was.
    if (this != &other) *this = World(other);
    return *this;
}

// The record borrows the block: it must not be used after this world is destroyed or assigned to.
PF_LayerDef World::layer() { return {bytes_.get(), rowbytes_, width_, height_}; }

// Rows are stepped by rowbytes_, not by the width, so that padding is passed over. The caller
// keeps x and y inside the frame.
uint8_t* World::pixel8(int x, int y) {
    return reinterpret_cast<uint8_t*>(bytes_.get() + static_cast<size_t>(y) * rowbytes_ + static_cast<size_t>(x) * 4);
}
const uint8_t* World::pixel8(int x, int y) const { return const_cast<World*>(this)->pixel8(x, y); }

float* World::pixelFloat(int x, int y) {
    return reinterpret_cast<float*>(bytes_.get() + static_cast<size_t>(y) * rowbytes_ + static_cast<size_t>(x) * 16);
}
const float* World::pixelFloat(int x, int y) const { return const_cast<World*>(this)->pixelFloat(x, y); }

void World::set(int x, int y, const Rgba& c) {
    const auto [r, g, b, a] = channelOrder(kind_);
    if (kind_ == PixelKind::Bgra32f) {
        float* p = pixelFloat(x, y);
        p[r] = c.r, p[g] = c.g, p[b] = c.b, p[a] = c.a;
    } else {
        uint8_t* p = pixel8(x, y);
        p[r] = tolvar::videoByte(c.r), p[g] = tolvar::videoByte(c.g), p[b] = tolvar::videoByte(c.b),
        p[a] = tolvar::videoByte(c.a);
    }
}

Rgba World::get(int x, int y) const {
    const auto [r, g, b, a] = channelOrder(kind_);
    if (kind_ == PixelKind::Bgra32f) {
        const float* p = pixelFloat(x, y);
        return {p[r], p[g], p[b], p[a]};
    }
    const uint8_t* p = pixel8(x, y);
    // A stored byte of 51 reads back as 0.2.
    return {p[r] / 255.0f, p[g] / 255.0f, p[b] / 255.0f, p[a] / 255.0f};
}

void World::fill(const Rgba& colour) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) set(x, y, colour);
}

PF_Err render(Host& host, World& input, World& output, const RenderCall& call) {
    const bool premiere = host.app() == HostApp::Premiere;
    // The two sides are equal exactly when app and frame disagree: Premiere Pro with ARGB, or
    // After Effects with BGRA. Only the output's kind is tested.
    if (premiere == (output.kind() == PixelKind::Argb8))
        throw std::invalid_argument(premiere ? "Premiere Pro renders BGRA frames" : "After Effects renders ARGB frames");
    PF_InData& in = host.inData();
    in.width = call.layerWidth >= 0 ? call.layerWidth : input.width();
    in.height = call.layerHeight >= 0 ? call.layerHeight : input.height();
    in.downsample_x = call.downsampleX;
    in.downsample_y = call.downsampleY;
    in.output_origin_x = call.originX;
    in.output_origin_y = call.originY;
    in.current_time = call.time;
    host.frameFormat = call.reportedFormat.value_or(output.kind() == PixelKind::Bgra32f ? PF_PixelFormat_BGRA32F
                                                                                          : PF_PixelFormat_BGRA8);
    // at() throws when the parameter list is still empty, so the list has to exist before a frame
    // is rendered.
    PF_ParamDef& layerParam = host.params().at(0);
    layerParam.param_type = PF_Param_LAYER;
    layerParam.u.ld = input.layer();
    PF_LayerDef out = output.layer();
    const PF_Err result = host.command(PF_Cmd_RENDER, &out);
    std::memset(&layerParam.u.ld, 0, sizeof layerParam.u.ld);  // the input world is only lent for the call
    return result;
}

}  // namespace hostsim
