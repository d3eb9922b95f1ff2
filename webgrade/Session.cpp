#include "webgrade/Session.h"

#include "toolkit/PictureWorld.h"
#include "webgrade/ParamValues.h"
#include "webgrade/Resample.h"
#include "webgrade/Rgba.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <stdexcept>

namespace webgrade {

namespace {

using tolvartool::Picture;

constexpr size_t kKeptSizes = 4;  // two pages, each with a size of its own while it zooms
// The scopes of the whole frame, while a part of it is shown, measure it reduced to this many pixels across:
// the columns of a wide waveform, in a render that keeps up with a slider.
constexpr int kScopedFrameSide = 1920;
constexpr double kLargestInstanceKey = 1000000000;  // the "Snapshot" control's range

// A whole number the companion's files can name, unlikely to be another instance's.
double newInstanceKey() {
    std::random_device random;
    return static_cast<double>(std::uniform_int_distribution<long long>(1, static_cast<long long>(kLargestInstanceKey))(random));
}

}  // namespace

Session::Session(Frames& frames, const std::vector<tolvartool::Assignment>& grade)
    : frames_(frames), host_(frames.eightBit() ? hostsim::HostApp::AfterEffects : hostsim::HostApp::Premiere),
      ownKey_(newInstanceKey()) {
    host_.start();
    if (std::string error; !tolvartool::applyAssignments(host_, grade, error)) throw std::invalid_argument(error);
    // The widths the effect records at drawing decide the heights it gives the custom controls.
    for (size_t index = 1; index < host_.params().size(); ++index)
        if (isCustom(host_.params()[index])) host_.drawControl(static_cast<int>(index), frameOf(static_cast<int>(index)));
    host_.updateParamsUi();
    forgetRecords();
    findWhatCustomsDrawFrom();
}

// Our host keeps a record of everything it was handed, for tests; a long session keeps none of it.
void Session::forgetRecords() {
    host_.drawing.images.clear();
    host_.drawing.texts.clear();
    host_.invalidatedRects.clear();
    host_.paramUpdates.clear();
}

bool Session::set(const std::string& key, const std::string& value, std::string& error, const std::string& gesture) {
    const std::lock_guard lock(mutex_);
    const Values before = values();
    if (!tolvartool::applyAssignments(host_, {{key, value, "the page"}}, error)) return false;
    if (!differs(before, values())) return true;
    remember(before, gesture);
    afterChange();
    return true;
}

namespace {

// At full resolution a region is rendered with this many of its neighbours around it, and they are cut off
// after: the steps that read neighbours (Sharpen, the key's blur and denoise) see what they see in the whole
// frame, so the region's pixels are the whole frame's.
constexpr int kNeighbours = 64;

Region grown(const Region& region, int by, int width, int height) {
    const int x0 = std::max(0, region.x - by), y0 = std::max(0, region.y - by);
    const int x1 = std::min(width, region.x + region.width + by), y1 = std::min(height, region.y + region.height + by);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The bytes of `inner` cut from a picture of `outer`, as RGBA rows.
std::string cutRgba(const std::string& rgba, const Region& outer, const Region& inner) {
    std::string cut(static_cast<size_t>(inner.width) * inner.height * 4, '\0');
    for (int y = 0; y < inner.height; ++y)
        std::copy_n(rgba.data() + ((static_cast<size_t>(inner.y - outer.y + y) * outer.width) + (inner.x - outer.x)) * 4,
                    static_cast<size_t>(inner.width) * 4, cut.data() + static_cast<size_t>(y) * inner.width * 4);
    return cut;
}

}  // namespace

std::optional<PreviewPicture> Session::preview(int maxWidth, int maxHeight, long frame, bool graded,
                                               const std::function<bool()>& stillWanted, std::optional<Region> crop,
                                               ScopesOf scopesOf) {
    const int fullWidth = frames_.width(), fullHeight = frames_.height();
    const Region region = crop.value_or(Region{0, 0, fullWidth, fullHeight});
    const auto [width, height] = fittedSize(region.width, region.height, maxWidth, maxHeight);
    // A part at full resolution is rendered with its neighbours; a reduced picture is rendered as it is shown.
    const bool full = width == region.width && height == region.height;
    const Region rendered = full ? grown(region, kNeighbours, fullWidth, fullHeight) : region;
    const int renderedWidth = full ? rendered.width : width, renderedHeight = full ? rendered.height : height;

    if (!stillWanted()) return std::nullopt;
    const auto source = frames_.frame(frame);
    std::unique_lock lock(mutex_);
    if (!stillWanted()) return std::nullopt;
    Scaled& scaled = scaledLocked(lock, frame, *source, rendered, renderedWidth, renderedHeight);
    if (!stillWanted()) return std::nullopt;
    PreviewPicture out;
    out.width = width;
    out.height = height;
    out.alpha = source->hasAlpha;
    // The part asked for, cut from the part rendered with its neighbours.
    const Region renderedHere{0, 0, renderedWidth, renderedHeight};
    const Region shownHere = full ? Region{region.x - rendered.x, region.y - rendered.y, width, height} : renderedHere;
    const auto shownBytes = [&](const Picture& picture) {
        return shownHere == renderedHere ? rgbaOf(picture) : cutRgba(rgbaOf(picture), renderedHere, shownHere);
    };
    if (!graded) {
        out.rgba = shownBytes(scaled.picture);
        return out;
    }
    // Rendered as a host renders a reduced-resolution preview of a part of the layer: the layer keeps its size,
    // the downsample factors say how much smaller the frames are and the origin where the part lies. Key 0 is
    // no instance of the companion's, so it has no comparison view drawn into it.
    const hostsim::PixelKind kind = tolvartool::kindFor(host_.app(), *source);
    const auto renderLocked = [&](Scaled& into, const Region& part, int partWidth, int partHeight, double key) {
        if (!into.output) into.output.emplace(kind, partWidth, partHeight);
        hostsim::RenderCall call;
        call.time = static_cast<A_long>(frame);  // as tolvar render numbers the frames it renders
        call.layerWidth = fullWidth;
        call.layerHeight = fullHeight;
        call.downsampleX = {partWidth, static_cast<A_u_long>(part.width)};
        call.downsampleY = {partHeight, static_cast<A_u_long>(part.height)};
        call.originX = static_cast<A_long>(std::lround(part.x * static_cast<double>(partWidth) / part.width));
        call.originY = static_cast<A_long>(std::lround(part.y * static_cast<double>(partHeight) / part.height));
        if (const PF_Err result = renderKeyedLocked(*into.world, *into.output, call, key); result != PF_Err_NONE)
            throw std::runtime_error("the effect refused the frame (error " + std::to_string(result) + ")");
    };
    const auto start = std::chrono::steady_clock::now();
    renderLocked(scaled, rendered, renderedWidth, renderedHeight, instanceKeyLocked());
    out.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    out.rgba = rgbaOf(*scaled.output, shownHere);
    if (scopesOf == ScopesOf::ShownAlone) {
        renderLocked(scaled, rendered, renderedWidth, renderedHeight, 0);
        out.scopeRgba = rgbaOf(*scaled.output, shownHere);
        out.scopeWidth = width;
        out.scopeHeight = height;
    } else if (scopesOf == ScopesOf::Frame) {
        const Region whole{0, 0, fullWidth, fullHeight};
        const auto [scopedWidth, scopedHeight] = fittedSize(fullWidth, fullHeight, kScopedFrameSide, kScopedFrameSide);
        Scaled& scoped = scaledLocked(lock, frame, *source, whole, scopedWidth, scopedHeight);
        renderLocked(scoped, whole, scopedWidth, scopedHeight, 0);
        out.scopeRgba = rgbaOf(*scoped.output, Region{0, 0, scopedWidth, scopedHeight});
        out.scopeWidth = scopedWidth;
        out.scopeHeight = scopedHeight;
    }
    return out;
}

PixelValues Session::pixel(long frame, int x, int y) {
    const auto source = frames_.frame(frame);
    const Region around = grown(Region{x, y, 1, 1}, kNeighbours, source->width, source->height);
    const Picture part = fitted(*source, around.width, around.height, around);
    const std::lock_guard lock(mutex_);
    const hostsim::PixelKind kind = tolvartool::kindFor(host_.app(), part);
    hostsim::World input = tolvartool::worldOf(part, kind);
    hostsim::World output(kind, around.width, around.height);
    hostsim::RenderCall call;
    call.time = static_cast<A_long>(frame);
    call.layerWidth = source->width;
    call.layerHeight = source->height;
    call.originX = around.x;
    call.originY = around.y;
    if (const PF_Err result = renderKeyedLocked(input, output, call, instanceKeyLocked()); result != PF_Err_NONE)
        throw std::runtime_error("the effect refused the frame (error " + std::to_string(result) + ")");
    Picture graded = part;
    tolvartool::copyBack(output, graded);
    const size_t at = (static_cast<size_t>(y - around.y) * around.width + (x - around.x)) * 4;
    PixelValues values;
    values.depth = source->eightBit() ? 8 : source->type == tolvartool::SampleType::UInt16 ? 16 : 32;
    for (int c = 0; c < 3; ++c) {
        // Read from the frame itself, not from the part fitted from it, which averages nothing at this size.
        const size_t from = (static_cast<size_t>(y) * source->width + x) * 4 + c;
        values.before[c] = source->eightBit() ? source->bytes[from] : source->floats[from];
        values.after[c] = graded.eightBit() ? graded.bytes[at + c] : graded.floats[at + static_cast<size_t>(c)];
    }
    return values;
}

// The frame at this size, fitted once; the fitting itself is done without the lock, so that renders of other
// sizes go on meanwhile.
Session::Scaled& Session::scaledLocked(std::unique_lock<std::mutex>& lock, long frame, const Picture& source,
                                       const Region& region, int width, int height) {
    const auto same = [&](const Scaled& kept) {
        return kept.frame == frame && kept.region == region && kept.picture.width == width && kept.picture.height == height;
    };
    auto found = std::find_if(scaled_.begin(), scaled_.end(), same);
    if (found == scaled_.end()) {
        lock.unlock();
        Scaled made;
        made.frame = frame;
        made.region = region;
        made.picture = fitted(source, width, height, region);
        made.world = tolvartool::worldOf(made.picture, tolvartool::kindFor(host_.app(), source));
        lock.lock();
        found = std::find_if(scaled_.begin(), scaled_.end(), same);
        if (found == scaled_.end()) found = scaled_.insert(scaled_.begin(), std::move(made));
    }
    scaled_.splice(scaled_.begin(), scaled_, found);
    // The sizes kept never hold more pixels than the picture itself, so the tool's memory bound stands.
    const auto keptPixels = [&] {
        size_t pixels = 0;
        for (const Scaled& kept : scaled_) pixels += static_cast<size_t>(kept.picture.width) * kept.picture.height;
        return pixels;
    };
    const size_t pictureSize = static_cast<size_t>(frames_.width()) * frames_.height();
    while (scaled_.size() > 1 && (scaled_.size() > kKeptSizes || keptPixels() > pictureSize)) scaled_.pop_back();
    return scaled_.front();
}

}  // namespace webgrade
