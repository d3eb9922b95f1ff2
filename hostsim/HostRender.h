// Frames as a host hands them to the effect, and the RENDER command with an input and an output world.
#pragma once

#include "hostsim/Host.h"
#include "maths/Samples.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

namespace hostsim {

// After Effects 8-bit ARGB, Premiere Pro BGRA 8-bit, Premiere Pro BGRA 32-bit float.
enum class PixelKind { Argb8, Bgra8, Bgra32f };

// A colour with alpha, 0..1 for 8-bit frames, any value for float frames.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

// A host-owned frame: rows of rowbytes bytes (optionally padded past the pixels), zeroed when made. The zeroes
// are the pages the system hands over, so a large frame's memory is first touched by whatever fills it.
class World {
public:
    World(PixelKind kind, int width, int height, int rowPaddingBytes = 0);
    World(const World& other);
    World& operator=(const World& other);
    World(World&&) noexcept = default;
    World& operator=(World&&) noexcept = default;

    PixelKind kind() const { return kind_; }
    int width() const { return width_; }
    int height() const { return height_; }
    A_long rowbytes() const { return rowbytes_; }
    std::span<std::byte> bytes() { return {bytes_.get(), size_}; }
    std::span<const std::byte> bytes() const { return {bytes_.get(), size_}; }
    PF_LayerDef layer();

    // Channel access by meaning, whatever the memory order. 8-bit values are 0..255.
    uint8_t* pixel8(int x, int y);
    const uint8_t* pixel8(int x, int y) const;
    float* pixelFloat(int x, int y);
    const float* pixelFloat(int x, int y) const;
    // Writes a colour (8-bit frames round it), reads it back as 0..1 (8-bit) or as stored (float).
    void set(int x, int y, const Rgba& colour);
    Rgba get(int x, int y) const;
    void fill(const Rgba& colour);

    static tolvar::ChannelOrder channelOrder(PixelKind kind) {
        return kind == PixelKind::Argb8 ? tolvar::kArgbOrder : tolvar::kBgraOrder;
    }
    static int redIndex(PixelKind kind) { return channelOrder(kind).red; }
    static int greenIndex(PixelKind kind) { return channelOrder(kind).green; }
    static int blueIndex(PixelKind kind) { return channelOrder(kind).blue; }
    static int alphaIndex(PixelKind kind) { return channelOrder(kind).alpha; }

private:
    PixelKind kind_;
    int width_, height_;
    A_long rowbytes_;
    struct Free {
        void operator()(std::byte* bytes) const { std::free(bytes); }
    };
    size_t size_;
    std::unique_ptr<std::byte[], Free> bytes_;
};

// What the input record says about the frame being rendered.
struct RenderCall {
    int layerWidth = -1;  // -1: the input world's size
    int layerHeight = -1;
    PF_RationalScale downsampleX{1, 1};
    PF_RationalScale downsampleY{1, 1};
    A_long originX = 0, originY = 0;
    A_long time = 0;
    // The format the pixel format suite reports in Premiere Pro; by default the output world's.
    std::optional<PF_PixelFormat> reportedFormat;
};

// RENDER with params[0] holding the input world; the host's app must match the worlds' kind
// (After Effects: Argb8; Premiere Pro: Bgra8 or Bgra32f).
PF_Err render(Host& host, World& input, World& output, const RenderCall& call = {});

}  // namespace hostsim
