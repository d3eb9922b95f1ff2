/*
 * Averages the incoming frame down to a small size, runs pipeline steps on each averaged pixel and
 * writes the resulting pictures. snapshotNeeded and writeSnapshotSet test the same files, so a
 * call computes only the missing parts. The steps come from one plan made for the whole set, and
 * the files are written in an order that leaves an unfinished set recognisable.
 */
#include "compare/Snapshot.h"

#include "compare/CacheFiles.h"
#include "compare/PictureFiles.h"
#include "lut/LutCache.h"
#include "processor/FramePlan.h"

#include <memory>
#include <string>
#include <vector>

namespace tolvar {
namespace {

// at is the byte offset of the pixel's red value, not a pixel number.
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
    // The two parts are decided separately: a new look preview for a finished set writes just the
    // look picture.
    const bool baseMissing = !fileExists(base + ".ppm");
    const bool lookNeeded = lookPreview >= 0 && !fileExists(base + "-look.ppm");
    if (!baseMissing && !lookNeeded) return;

    const int w = std::min(frame.width, kSnapshotMaxWidth);
    const int h = reducedHeight(frame.width, frame.height, w);
    const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 3;
    std::vector<uint8_t> basePicture(bytes), keyPicture, outPicture, lookPicture;
    // Pictures that will not be written stay empty, so the loop must not touch them.
    if (baseMissing) keyPicture.resize(bytes), outPicture.resize(bytes);
    if (lookNeeded) lookPicture.resize(bytes);

    // The incoming picture as the steps before Basic Correction leave it (the log view and the Input LUT), the
    // look preview of that through Basic, Midtones and the previewed Look at full strength, the key and the
    // output of the whole pipeline.
    const FramePlan plan = planFrame(s, true);
    const ColourSteps baseSteps{.log = plan.colour.log, .inputLut = plan.colour.inputLut};
    const std::shared_ptr<const Lut> previewLut = lookNeeded ? loadLut(lookPreview) : nullptr;
    // The qualifier is needed because the parameter lookPreview hides the function of the same
    // name.
    const LookSettings previewLook = tolvar::lookPreview(previewLut);
    // Holds a pointer to previewLook, which must therefore live until the loop ends. If the LUT
    // did not load, the look step is left out and the other two still run.
    const ColourSteps lookSteps{.basic = plan.colour.basic,
                                .midtones = plan.colour.midtones,
                                .look = previewLut ? &previewLook : nullptr};
    const Rgb noDetail{0, 0, 0};  // sharpening needs neighbours the reduced picture does not have
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const SourceBox box = sourceBox(frame, w, h, x, y);
            const Rgb c = averageOver(frame, box);
            const size_t at = (static_cast<size_t>(y) * w + x) * 3;
            Rgb baseColour = c;
            runColourSteps(baseSteps, &baseColour, &noDetail, 1);
            putPixel(basePicture, at, baseColour);
            if (lookNeeded) {
                // Starts from the base colour, which already has the log and Input LUT steps
                // applied; lookSteps does not contain them.
                Rgb lookColour = baseColour;
                runColourSteps(lookSteps, &lookColour, &noDetail, 1);
                putPixel(lookPicture, at, lookColour);
            }
            if (!baseMissing) continue;
            Rgb keyColour = c;
            runColourSteps(plan.colour, &keyColour, &noDetail, 1);
            putPixel(keyPicture, at, keyColour);
            // The weight is taken from the colour after the colour steps, the same one the key
            // picture shows.
            const float m = keyWeight(plan, keyColour);
            // The vignette is evaluated at the centre of the source box in full-frame pixels.
            // Columns 0 to 11 have c0 = 0 and c1 = 12, so the centre is 5.5.
            const float vs = plan.vignette ? vigTau(*plan.vignette, static_cast<float>(box.c0 + box.c1 - 1) / 2,
                                                     static_cast<float>(box.r0 + box.r1 - 1) / 2)
                                           : 0.0f;
            Rgb outColour = keyColour;
            runFinishSteps(plan, &outColour, &m, &vs, &noDetail, 1);
            putPixel(outPicture, at, outColour);
        }

    // A failure here or at the look picture returns before the base is written, so snapshotNeeded
    // stays true and a later call tries again.
    if (baseMissing && !(writePictureFiles(base + "-key", keyPicture, w, h) &&
                         writePictureFiles(base + "-out", outPicture, w, h)))
        return;
    if (lookNeeded && !writePictureFiles(base + "-look", lookPicture, w, h)) return;
    if (baseMissing) writePictureFiles(base, basePicture, w, h);
}

}  // namespace tolvar
