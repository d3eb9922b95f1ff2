#include "webgrade/Session.h"

#include "cli/PictureWorld.h"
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

using tolvarcli::Picture;

constexpr size_t kKeptSizes = 4;  // two pages, each with a size of its own while it zooms
constexpr double kLargestInstanceKey = 1000000000;  // the "Snapshot" control's range

// A whole number the companion's files can name, unlikely to be another instance's.
double newInstanceKey() {
    std::random_device random;
    return static_cast<double>(std::uniform_int_distribution<long long>(1, static_cast<long long>(kLargestInstanceKey))(random));
}

}  // namespace

Session::Session(Frames& frames, const std::vector<tolvarcli::Assignment>& grade)
    : frames_(frames), host_(frames.eightBit() ? hostsim::HostApp::AfterEffects : hostsim::HostApp::Premiere),
      ownKey_(newInstanceKey()) {
    host_.start();
    if (std::string error; !tolvarcli::applyAssignments(host_, grade, error)) throw std::invalid_argument(error);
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
    if (!tolvarcli::applyAssignments(host_, {{key, value, "the page"}}, error)) return false;
    if (!differs(before, values())) return true;
    remember(before, gesture);
    afterChange();
    return true;
}

std::optional<PreviewPicture> Session::preview(int maxWidth, int maxHeight, long frame, bool graded,
                                               const std::function<bool()>& stillWanted) {
    const int fullWidth = frames_.width(), fullHeight = frames_.height();
    const double scale = std::min({1.0, static_cast<double>(maxWidth) / fullWidth,
                                   static_cast<double>(maxHeight) / fullHeight});
    const int width = std::max(1, static_cast<int>(std::lround(fullWidth * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(fullHeight * scale)));

    if (!stillWanted()) return std::nullopt;
    const auto source = frames_.frame(frame);
    std::unique_lock lock(mutex_);
    if (!stillWanted()) return std::nullopt;
    Scaled& scaled = scaledLocked(lock, frame, *source, width, height);
    if (!stillWanted()) return std::nullopt;
    PreviewPicture out;
    out.width = width;
    out.height = height;
    out.alpha = source->hasAlpha;
    if (!graded) {
        out.rgba = rgbaOf(scaled.picture);
        return out;
    }
    // Rendered as a host renders a reduced-resolution preview: the layer keeps its size and the
    // downsample factors say how much smaller the frames are.
    if (!scaled.output) {
        scaled.output.emplace(tolvarcli::kindFor(host_.app(), *source), width, height);
        scaled.graded = scaled.picture;
    }
    hostsim::RenderCall call;
    call.time = static_cast<A_long>(frame);  // as tolvar render numbers the frames it renders
    call.layerWidth = fullWidth;
    call.layerHeight = fullHeight;
    call.downsampleX = {width, static_cast<A_u_long>(fullWidth)};
    call.downsampleY = {height, static_cast<A_u_long>(fullHeight)};
    const auto start = std::chrono::steady_clock::now();
    const PF_Err result = renderKeyedLocked(*scaled.world, *scaled.output, call, instanceKeyLocked());
    out.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result != PF_Err_NONE)
        throw std::runtime_error("the effect refused the frame (error " + std::to_string(result) + ")");
    tolvarcli::copyBack(*scaled.output, scaled.graded);
    out.rgba = rgbaOf(scaled.graded);
    return out;
}

// The frame at this size, fitted once; the fitting itself is done without the lock, so that renders of other
// sizes go on meanwhile.
Session::Scaled& Session::scaledLocked(std::unique_lock<std::mutex>& lock, long frame, const Picture& source,
                                       int width, int height) {
    const auto same = [&](const Scaled& kept) {
        return kept.frame == frame && kept.picture.width == width && kept.picture.height == height;
    };
    auto found = std::find_if(scaled_.begin(), scaled_.end(), same);
    if (found == scaled_.end()) {
        lock.unlock();
        Scaled made;
        made.frame = frame;
        made.picture = fitted(source, width, height);
        made.world = tolvarcli::worldOf(made.picture, tolvarcli::kindFor(host_.app(), source));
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
