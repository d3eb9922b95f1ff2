// What tolvar render tells the user: a progress bar while a sequence renders, and one summary line.
#pragma once

#include "hostsim/HostRender.h"
#include "toolkit/Picture.h"

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace tolvartool {

struct FrameReport {
    std::set<std::pair<SampleType, bool>> depths;  // of the pictures read, and whether they had alpha
    std::set<hostsim::PixelKind> kinds;            // the pixel formats they went through
    std::map<std::string, int> paths;
    double milliseconds = 0;
    long onCard = 0;  // frames the card rendered under --gpu
};

// How the frames were rendered, for the summary.
struct RenderRoute {
    bool cardSwitch = false;     // --gpu
    bool throughFilter = false;  // --host card
};

double secondsSince(std::chrono::steady_clock::time_point start);

void showProgress(long done, long total, double seconds);

// The render time counts the effect alone; the wall time counts reading and writing too.
void summarise(const RenderRoute& route, long frames, const Picture& picture, const FrameReport& report,
               double wallSeconds, const std::string& written);

}  // namespace tolvartool
