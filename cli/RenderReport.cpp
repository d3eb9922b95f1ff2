/*
 * Turns the figures a run has gathered into text: a progress line redrawn on stderr while frames
 * are written, and one closing line on stdout. summarise() builds that closing line from the
 * helpers above it and only reads the report. Elapsed time is passed in by the caller, which can
 * measure it with secondsSince().
 */
#include "cli/RenderReport.h"

#include <cstdio>
#include <string>

namespace tolvartool {

namespace {

using hostsim::PixelKind;

const char* formatName(PixelKind kind) {
    switch (kind) {
        case PixelKind::Argb8: return "After Effects 8-bit ARGB";
        case PixelKind::Bgra8: return "Premiere Pro 8-bit BGRA";
        case PixelKind::Bgra32f: return "Premiere Pro 32-bit float BGRA";
    }
    return "";
}

// Under --gpu the line says which renderer drew the frames: the card takes only frames of the full pipeline
// and leaves any frame it fails on to the CPU.
std::string describePaths(const RenderRoute& route, const FrameReport& report, long frames) {
    std::string text;
    for (const auto& [name, count] : report.paths) {
        if (!text.empty()) text += ", ";
        text += name;
        if (frames > 1) text += " x" + std::to_string(count);
    }
    // Without the card switch the path names stand alone; with it, 3 of 5 frames on the card adds
    // "3 rendered on the card and 2 on the CPU".
    if (!route.cardSwitch) return text;
    if (report.onCard == frames) return text + (frames == 1 ? ", rendered on the card" : ", all rendered on the card");
    if (report.onCard == 0)
        return text + (frames == 1 ? ", rendered on the CPU: the card did not take the frame"
                                   : ", all rendered on the CPU: the card took no frame");
    return text + ", " + std::to_string(report.onCard) + " rendered on the card and " +
           std::to_string(frames - report.onCard) + " on the CPU";
}

// Several items as one phrase: "A", "A and B", "A, B and C".
template <typename Items, typename Name>
std::string listed(const Items& items, Name name) {
    std::string text;
    size_t i = 0;
    for (const auto& item : items) {
        // The separator goes before an item: of three, i = 1 gets a comma and i = 2, the last,
        // gets "and".
        if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
        text += name(item);
        ++i;
    }
    return text;
}

}  // namespace

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void showProgress(long done, long total, double seconds) {
    constexpr int kBarWidth = 40;
    // Division rounds down: 3 of 7 frames fill 120 / 7 = 17 of 40 places. total must not be 0 nor
    // done exceed it, or the padding length below turns negative.
    const int filled = static_cast<int>(kBarWidth * done / total);
    const double perSecond = seconds > 0 ? done / seconds : 0;
    std::fprintf(stderr, "\r[%s%s] %ld/%ld frames, %.1f fps, %.0f s left ", std::string(filled, '#').c_str(),
                 std::string(kBarWidth - filled, ' ').c_str(), done, total, perSecond,
                 perSecond > 0 ? (total - done) / perSecond : 0.0);
    // The carriage return keeps redrawing one line; the last frame ends it, so later text starts
    // on a fresh one.
    if (done == total) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// A sequence of frames of several depths says so.
void summarise(const RenderRoute& route, long frames, const Picture& picture, const FrameReport& report,
               double wallSeconds, const std::string& written) {
    // Stays empty for a single frame, so the closing line then shows no rate.
    char rate[48] = "";
    if (frames > 1 && wallSeconds > 0) std::snprintf(rate, sizeof rate, ", %.1f fps", frames / wallSeconds);
    const std::string depths = listed(report.depths,
                                      [](const std::pair<SampleType, bool>& depth) {
                                          return std::string(sampleTypeName(depth.first)) +
                                                 (depth.second ? " with alpha" : "");
                                      }) +
                               (report.depths.size() > 1 ? " frames" : "");
    const std::string formats =
        route.throughFilter ? "the Premiere Pro GPU filter on the card (32-bit float BGRA)"
                          : listed(report.kinds, [](PixelKind kind) { return std::string(formatName(kind)); });
    // The render figure is the sum held in the report and the wall figure the whole run's time, so
    // the two need not agree; the rate comes from wall time.
    std::printf("tolvar render: %ld frame%s, %dx%d, %s through %s, %s, render %.1f ms, wall %.2f s%s: %s\n", frames,
                frames == 1 ? "" : "s", picture.width, picture.height, depths.c_str(), formats.c_str(),
                describePaths(route, report, frames).c_str(), report.milliseconds, wallSeconds, rate, written.c_str());
}

}  // namespace tolvartool
