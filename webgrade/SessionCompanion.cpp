// The page as the effect's companion: the frame rendered while the companion's files ask for pictures, and
// the effect's face finder asked about the frame. The files are written by the tool's one writer of them.
#include "webgrade/Session.h"

#include "toolkit/CompanionExchange.h"
#include "toolkit/PictureWorld.h"
#include "toolkit/WholeFile.h"
#include "webgrade/Png.h"
#include "webgrade/Resample.h"
#include "webgrade/Rgba.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace webgrade {

namespace fs = std::filesystem;

namespace {

constexpr const char* kInstanceKey = "Snapshot";
constexpr const char* kFaceToken = "page";
constexpr auto kFacePatience = std::chrono::seconds(60);  // a large picture takes a while to search
// The face finder is handed the frame fitted within this many pixels across: its boxes are fractions of the
// picture it searches, so they hold for the whole frame, and a face too small to find at this size is a few
// dozen pixels of a camera's picture, too few to key from. A 24-megapixel frame is searched in a fraction of
// the time.
constexpr int kFaceSearchSide = 1600;

}  // namespace

double Session::instanceKey() {
    const std::lock_guard lock(mutex_);
    return instanceKeyLocked();
}

double Session::instanceKeyLocked() {
    const double own = host_.value(kInstanceKey);
    return own != 0 ? own : ownKey_;
}

// Every render of the page carries the instance key as a host's instance carries its "Snapshot" value; the
// grade's own value is put back after, so the key never becomes a change of the grade.
PF_Err Session::renderKeyedLocked(hostsim::World& input, hostsim::World& output, const hostsim::RenderCall& call,
                                  double key) {
    const double kept = host_.value(kInstanceKey);
    host_.setValue(kInstanceKey, key);
    const PF_Err result = hostsim::render(host_, input, output, call);
    host_.setValue(kInstanceKey, kept);
    return result;
}

// The whole frame at its own size, rendered as the instance keyed `key` (0: no instance of the companion's).
tolvartool::Picture Session::renderedLocked(const tolvartool::Picture& frame, long time, double key) {
    const hostsim::PixelKind kind = tolvartool::kindFor(host_.app(), frame);
    hostsim::World input = tolvartool::worldOf(frame, kind);
    hostsim::World output(kind, frame.width, frame.height);
    hostsim::RenderCall call;
    call.time = static_cast<A_long>(time);
    call.layerWidth = frame.width;
    call.layerHeight = frame.height;
    const PF_Err result = renderKeyedLocked(input, output, call, key);
    if (result != PF_Err_NONE) throw std::runtime_error("the effect refused the frame (error " + std::to_string(result) + ")");
    tolvartool::Picture rendered = frame;
    tolvartool::copyBack(output, rendered);
    return rendered;
}

// The live file asks for the pictures while one frame renders, and asks for nothing again before anything else
// renders: a picture the user deletes is not made again by the next preview.
bool Session::captureLocked(const fs::path& folder, long frame, const std::string& requests, const fs::path& answer) {
    const auto source = frames_.frame(frame);
    const std::lock_guard lock(mutex_);
    const double key = instanceKeyLocked();
    tolvartool::writeLiveFile(folder, key, requests);
    try {
        renderedLocked(*source, frame, key);
    } catch (...) {
        tolvartool::writeLiveFile(folder, key, "");
        throw;
    }
    tolvartool::writeLiveFile(folder, key, "");
    std::error_code error;
    return fs::exists(answer, error);
}

bool Session::captureReference(const fs::path& folder, long frame, long long number) {
    return captureLocked(folder, frame, "Reference Request=" + std::to_string(number) + "\n",
                         folder / ("reference-" + std::to_string(number) + ".ppm"));
}

bool Session::captureSnapshots(const fs::path& folder, long frame, long long number, long long look) {
    std::string requests = "Snapshot Request=" + std::to_string(number) + "\n";
    if (look >= 0) requests += "Look Preview=" + std::to_string(look) + "\n";
    // The base picture is written last, so it marks a complete set.
    return captureLocked(folder, frame, requests, folder / ("snapshot-" + std::to_string(number) + ".ppm"));
}

std::vector<FaceBox> Session::findFaces(const fs::path& folder, long frame) {
    const auto source = frames_.frame(frame);
    const std::lock_guard lock(faceMutex_);
    if (!faceHost_) {
        // An effect loaded as Premiere Pro loads it starts the face finder (once in the process).
        faceHost_.emplace(hostsim::HostApp::Premiere);
        faceHost_->start();
    }
    const fs::path picture = folder / "face-picture-page.png";
    const FittedSize size = fittedSize(source->width, source->height, kFaceSearchSide, kFaceSearchSide);
    const tolvartool::Picture searched = fitted(*source, size.width, size.height);
    const std::string rgba = rgbaOf(searched);
    tolvartool::writeWhole(picture, encodePng(searched.width, searched.height, 4,
                                             reinterpret_cast<const uint8_t*>(rgba.data()), searched.width * 4u));
    const auto answer = tolvartool::askForFaces(folder, kFaceToken, picture.string(), kFacePatience);
    std::error_code ignored;
    fs::remove(picture, ignored);
    if (!answer) throw std::runtime_error("the effect's face finder gave no answer");
    std::istringstream lines(*answer);
    std::string word;
    size_t count = 0;
    if (!(lines >> word >> count) || word != "faces") throw std::runtime_error("the face finder's answer is not one it gives");
    std::vector<FaceBox> faces;
    for (FaceBox face; faces.size() < count && lines >> face.x >> face.y >> face.width >> face.height;) faces.push_back(face);
    return faces;
}

}  // namespace webgrade
