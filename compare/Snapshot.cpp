#include "compare/Snapshot.h"

#include "compare/CacheFiles.h"
#include "compare/PictureFiles.h"
#include "lut/LutCache.h"
#include "processor/Key.h"
#include "processor/StageA.h"
#include "processor/StageB.h"

#include <memory>
#include <string>
#include <vector>

namespace tolvar {
namespace {

// Settings that run only the steps of stage A before Basic Correction: the log step and the Input LUT.
std::unique_ptr<ProcessorSettings> baseSteps(const ProcessorSettings& s) {
    auto base = std::make_unique<ProcessorSettings>(s);
    base->basic = 0;
    base->midOn = 0;
    base->lookLut = nullptr;
    base->creative = 0;
    base->rgbCurves = 0;
    base->hueCurves = 0;
    base->wheels = 0;
    return base;
}

// Settings that take a base colour through Basic Correction, Midtones and the previewed Look at full strength.
std::unique_ptr<ProcessorSettings> lookSteps(const ProcessorSettings& s, std::shared_ptr<const Lut> look) {
    auto preview = std::make_unique<ProcessorSettings>(s);
    preview->logMix = 0;
    preview->inputLut = nullptr;
    preview->lookLut = std::move(look);
    preview->lookMix = 1;
    preview->creative = 0;
    preview->rgbCurves = 0;
    preview->hueCurves = 0;
    preview->wheels = 0;
    return preview;
}

void putPixel(std::vector<uint8_t>& rgb, size_t at, const Rgb& c) {
    for (int ch = 0; ch < 3; ++ch) rgb[at + ch] = videoByte(c[ch]);
}

}  // namespace

bool snapshotNeeded(int64_t request, int64_t lookPreview) {
    const std::string base = snapshotBase(request);
    if (base.empty()) return false;
    return !fileExists(base + ".ppm") || (lookPreview >= 0 && !fileExists(base + "-look.ppm"));
}

void writeSnapshotSet(const FrameView& frame, int64_t request, int64_t lookPreview, const ProcessorSettings& s) {
    if (frame.empty()) return;
    const std::string base = snapshotBase(request);
    if (base.empty()) return;
    const bool baseMissing = !fileExists(base + ".ppm");
    const bool lookNeeded = lookPreview >= 0 && !fileExists(base + "-look.ppm");
    if (!baseMissing && !lookNeeded) return;

    const int w = std::min(frame.width, kSnapshotMaxWidth);
    const int h = reducedHeight(frame.width, frame.height, w);
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    std::vector<uint8_t> basePicture(bytes), keyPicture, outPicture, lookPicture;
    if (baseMissing) keyPicture.resize(bytes), outPicture.resize(bytes);
    if (lookNeeded) lookPicture.resize(bytes);

    const std::unique_ptr<ProcessorSettings> baseSettings = baseSteps(s);
    const std::unique_ptr<ProcessorSettings> lookSettings = lookNeeded ? lookSteps(s, loadLut(lookPreview)) : nullptr;
    const Rgb noDetail{0, 0, 0};  // sharpening needs neighbours the reduced picture does not have
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const SourceBox box = sourceBox(frame, w, h, x, y);
            const Rgb c = averageOver(frame, box);
            const size_t at = (static_cast<size_t>(y) * w + x) * 3;
            const Rgb baseColour = stageA(*baseSettings, c, noDetail);
            putPixel(basePicture, at, baseColour);
            if (lookNeeded) putPixel(lookPicture, at, stageA(*lookSettings, baseColour, noDetail));
            if (!baseMissing) continue;
            const Rgb keyColour = stageA(s, c, noDetail);
            putPixel(keyPicture, at, keyColour);
            const float m = s.hsl ? keyOf(s, keyColour) : 1.0f;
            const float vs = s.vignette ? vigTau(s, static_cast<float>(box.c0 + box.c1 - 1) / 2,
                                                 static_cast<float>(box.r0 + box.r1 - 1) / 2)
                                        : 0.0f;
            putPixel(outPicture, at, stageB(s, keyColour, m, vs, noDetail));
        }

    if (baseMissing && !(writePictureFiles(base + "-key", keyPicture, w, h) &&
                         writePictureFiles(base + "-out", outPicture, w, h)))
        return;
    if (lookNeeded && !writePictureFiles(base + "-look", lookPicture, w, h)) return;
    if (baseMissing) writePictureFiles(base, basePicture, w, h);
}

}  // namespace tolvar
