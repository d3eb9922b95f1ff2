/*
 * Serves one colour request at a time through files in a shared folder. The poll claims a request
 * by renaming it, reads and checks it, then hands its token to the main thread, where the sampler
 * is shown and its outcome written to a result file named by that token. The active sampler
 * pointer doubles as the busy flag, so it is touched only in the main-thread steps.
 */
#include "services/ColorPicker.h"

#include "diagnostics/CacheFolder.h"
#include "platform/desktop/HostDesktop.h"
#include "services/AnswerFile.h"
#include "services/CompanionRequests.h"

#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace tolvar {

namespace {

constexpr size_t kPickRequestLimit = 127;

std::string claimedNameFor(const std::string& folder, const void* copy) {
    char name[4096];
    // The process id separates processes and the object's address separates pickers within one
    // process, so two claims cannot land on the same name.
    std::snprintf(name, sizeof name, "%s/pick-claimed-%d-%p.txt", folder.c_str(), static_cast<int>(::getpid()), copy);
    return name;
}

std::string colorLine(const platform::Rgb& srgb, const platform::Rgb& device) {
    char line[256];
    std::snprintf(line, sizeof line, "color %.5f %.5f %.5f device %.5f %.5f %.5f\n", srgb[0], srgb[1], srgb[2],
                  device[0], device[1], device[2]);
    return line;
}

}  // namespace

double nowMilliseconds() {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    // The integer division drops the part below a millisecond.
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_usec / 1000);
}

// The claimed name is built from folder_, which must therefore stay declared before claimedPath_.
ColorPicker::ColorPicker(std::string folder, platform::ColorSamplerMaker makeSampler)
    : folder_(std::move(folder)), claimedPath_(claimedNameFor(folder_, this)), makeSampler_(std::move(makeSampler)) {}

void ColorPicker::poll(double nowMs) {
    if (folder_.empty()) return;
    const std::string requestPath = folder_ + "/pick-request.txt";
    if (::access(requestPath.c_str(), F_OK) != 0) return;
    // The rename is the claim: of every copy of the effect polling, exactly one succeeds.
    if (std::rename(requestPath.c_str(), claimedPath_.c_str()) != 0) return;
    const std::string request = takeRequest(claimedPath_, kPickRequestLimit);

    const auto pick = parsePickRequest(request);
    // The distance counts in both directions: with a window of 5000 ms, a request stamped 6000 ms
    // ago and one stamped 6000 ms ahead are both dropped, and no answer is written.
    if (!pick || std::fabs(nowMs - pick->time) > kPickRequestWindowMs) return;  // malformed or stale
    platform::postToMain([this, chosen = pick->token] { startColorSampler(chosen); });
}

void ColorPicker::startColorSampler(const std::string& token) {
    const std::string resultPath = folder_ + "/pick-result-" + token + ".txt";
    // A second request is answered at once and leaves the sampler on screen, and its own result
    // file, alone.
    if (activeSampler_ != nullptr) {
        writeAnswerFile(resultPath, "cancel busy\n");
        return;
    }
    activeSampler_ = makeSampler_();
    writeAnswerFile(folder_ + "/pick-started-" + token + ".txt", "started\n");
    activeSampler_->show(
        [this, resultPath](const std::optional<platform::SampledColor>& color) { finishColorPick(resultPath, color); });
}

void ColorPicker::finishColorPick(const std::string& resultPath, const std::optional<platform::SampledColor>& color) {
    // A dismissed sampler and a colour without sRGB values both give this answer; if only the
    // device values are missing, the sRGB ones are written in their place.
    std::string text = "cancel\n";
    if (color.has_value() && color->srgb.has_value())
        text = colorLine(*color->srgb, color->device.value_or(*color->srgb));
    writeAnswerFile(resultPath, text);
    // Clearing the pointer comes after the answer is written and lets the next request open a
    // sampler.
    activeSampler_.reset();
}

void pollPickRequest() {
    // Static, because the work queued on the main thread keeps a pointer to the picker after poll
    // has returned.
    static ColorPicker picker(cacheFolder(), platform::makeScreenColorSampler);
    picker.poll(nowMilliseconds());
}

}  // namespace tolvar
