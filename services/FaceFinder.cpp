/*
 * Answers face requests from a folder that a repeating timer checks. Each tick claims a request by
 * renaming it, reads and parses it, runs the detector on the named picture and writes a result
 * file named by the request's token. Starting is guarded by a mutex within this copy and by an
 * environment mark across the process, so that one timer serves all loaded copies.
 */
#include "services/FaceFinder.h"

#include "platform/Dispatch.h"
#include "platform/desktop/HostDesktop.h"
#include "services/AnswerFile.h"
#include "services/CompanionRequests.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace tolvar {

namespace {

constexpr size_t kFaceRequestLimit = 2047;
constexpr auto kFaceTickPeriod = std::chrono::milliseconds(250);

std::string faceLine(const platform::FaceBox& box) {
    char line[128];
    // The box's y is its lower edge measured from the bottom, while the answer gives the top edge
    // measured from the top: y 0.2 with height 0.3 becomes 1 - 0.2 - 0.3 = 0.5.
    std::snprintf(line, sizeof line, "%.5f %.5f %.5f %.5f\n", box.x, 1.0 - box.y - box.height, box.width, box.height);
    return line;
}

// Members are destroyed in reverse order, so the timer goes before the queue it posts to.
struct FaceService {
    platform::SerialQueue queue;  // declared first: the timer posts to it until it is gone
    std::unique_ptr<platform::RepeatingTimer> timer;
};

}  // namespace

void faceTick(const std::string& folder, const platform::FaceDetector& detect) {
    const std::string claimed = folder + "/face-request.claimed";
    // The rename also fails when there is no request, which is the usual outcome of a tick.
    if (std::rename((folder + "/face-request.txt").c_str(), claimed.c_str()) != 0) return;
    const std::string request = takeRequest(claimed, kFaceRequestLimit);

    const auto face = parseFaceRequest(request);
    if (!face) return;

    // The answer stands when detection gives no value as well as when it finds no faces, so a
    // parsed request gets a result either way.
    std::string text = "faces 0\n";
    if (const auto faces = detect(face->path); faces.has_value() && !faces->empty()) {
        // Capped before the heading is written, so the number there matches the lines that follow:
        // 20 faces give "faces 16" and 16 lines.
        const size_t count = std::min(faces->size(), static_cast<size_t>(kMaxFaces));
        text = "faces " + std::to_string(count) + "\n";
        for (size_t i = 0; i < count; ++i) text += faceLine((*faces)[i]);
    }
    writeAnswerFile(folder + "/face-result-" + face->token + ".txt", text);
}

void startFaceFinder() {
    static std::mutex starting;
    std::lock_guard guard(starting);
    if (std::getenv("TOLVAR_COLOR_FACE") != nullptr) return;
    ::setenv("TOLVAR_COLOR_FACE", "1", 1);
    const char* home = std::getenv("HOME");
    if (home == nullptr) return;
    const std::string folder = std::string(home) + "/Library/Caches/TolvarColor";

    platform::keepModuleLoaded();  // the timer runs our code until the process ends
    static FaceService service;
    service.timer.reset();  // a timer started before goes first
    // The folder is captured by value, since the local string is gone before the first tick can
    // rely on it.
    service.timer = std::make_unique<platform::RepeatingTimer>(
        service.queue, kFaceTickPeriod, [folder] { faceTick(folder, platform::detectFaces); });
}

}  // namespace tolvar
