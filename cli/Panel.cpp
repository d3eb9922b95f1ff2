// tolvar panel: the effect's custom controls drawn by the effect itself, as a host's effect controls panel
// shows them, into one picture. The host draws every control once at the width asked for (the effect
// records it), lets the effect bring the heights up to date for that width, then draws the picture.
#include "cli/Commands.h"
#include "hostsim/Host.h"
#include "toolkit/ControlAssignments.h"
#include "toolkit/Interruption.h"
#include "toolkit/Leftovers.h"
#include "toolkit/NumberText.h"
#include "toolkit/OptionReader.h"
#include "toolkit/Picture.h"
#include "toolkit/PrivateHome.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvartool {

namespace {

constexpr int kDefaultWidth = 535;
constexpr int kNarrowest = 50;
constexpr int kWidest = 4000;
// No screen shows a panel wider than an 8K screen's 7680 pixels; the effect draws each control as one picture
// at device pixels, so a wider panel only costs memory.
constexpr int kWidestPicture = 8192;
constexpr float kTitleHeight = 22;  // the control's name above it
constexpr float kGap = 6;
constexpr uint8_t kTitleGray = 50;
constexpr DRAWBOT_ColorRGBA kTitleText{0.8f, 0.8f, 0.8f, 1};
constexpr float kTitleFontSize = 11;
constexpr A_long kCommandKey = 0x100;
constexpr int kDragSteps = 8;
constexpr int kBlankBand = 32;  // panel units a band of an interrupted picture

// A click (with its click count and the Command key) or a drag from one point to another, in picture pixels.
struct Gesture {
    std::string text;  // as given, for the report
    double x1 = 0, y1 = 0;
    double x2 = 0, y2 = 0;
    bool drag = false;
    int clicks = 1;
    bool command = false;
};

struct PanelRequest {
    std::string out;
    std::vector<Gesture> gestures;
    int width = kDefaultWidth;
    int scale = 1;
    std::vector<Assignment> settings;
    bool layout = false;
};

int wholeNumber(const std::string& option, const std::string& text, int lo, int hi) {
    const auto value = numberFromText<int>(text);
    if (!value || *value < lo || *value > hi)
        throw std::invalid_argument(option + " takes a whole number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi) + ", not \"" + text + "\"");
    return *value;
}

// A point reaches the effect as whole pixels of the host's own integer type: a number past it would wrap.
double coordinate(const std::string& option, const std::string& part) {
    constexpr A_long kFarthest = std::numeric_limits<A_long>::max();
    const auto value = numberFromText<double>(part);
    if (!value || !(*value >= 0) || *value > kFarthest)
        throw std::invalid_argument(option + " has \"" + part + "\" where a coordinate from 0 to " +
                                    std::to_string(kFarthest) + " belongs");
    return *value;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// "X,Y", "X,Y,2", "X,Y,cmd" or "X,Y,2,cmd".
Gesture parseClick(const std::string& text) {
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() < 2 || parts.size() > 4) throw std::invalid_argument("--click takes X,Y[,2][,cmd], not \"" + text + "\"");
    Gesture g;
    g.text = "click " + text;
    g.x1 = g.x2 = coordinate("--click", parts[0]);
    g.y1 = g.y2 = coordinate("--click", parts[1]);
    for (size_t k = 2; k < parts.size(); ++k) {
        if (parts[k] == "2" && k == 2) g.clicks = 2;
        else if (parts[k] == "cmd" && k + 1 == parts.size()) g.command = true;
        else throw std::invalid_argument("--click takes X,Y[,2][,cmd], not \"" + text + "\"");
    }
    return g;
}

// "X1,Y1:X2,Y2".
Gesture parseDrag(const std::string& text) {
    const std::vector<std::string> ends = split(text, ':');
    const std::vector<std::string> from = ends.size() == 2 ? split(ends[0], ',') : std::vector<std::string>{};
    const std::vector<std::string> to = ends.size() == 2 ? split(ends[1], ',') : std::vector<std::string>{};
    if (from.size() != 2 || to.size() != 2) throw std::invalid_argument("--drag takes X1,Y1:X2,Y2, not \"" + text + "\"");
    Gesture g;
    g.text = "drag " + text;
    g.drag = true;
    g.x1 = coordinate("--drag", from[0]);
    g.y1 = coordinate("--drag", from[1]);
    g.x2 = coordinate("--drag", to[0]);
    g.y2 = coordinate("--drag", to[1]);
    return g;
}

constexpr OptionRule kPanelOptions[] = {
    {"--width", true}, {"--scale", true}, {"--click", true, true}, {"--drag", true, true}, {"--layout"},
    {"--set", true, true},
};

PanelRequest parseArguments(const std::vector<std::string>& args) {
    PanelRequest request;
    const GivenOptions given = readOptions(args, {"panel", kPanelOptions, 1, "one OUT picture"});
    for (const auto& [option, value] : given.options) {
        if (option == "--width") request.width = wholeNumber("--width", value, kNarrowest, kWidest);
        else if (option == "--scale") request.scale = wholeNumber("--scale", value, 1, 4);
        else if (option == "--click") request.gestures.push_back(parseClick(value));
        else if (option == "--drag") request.gestures.push_back(parseDrag(value));
        else if (option == "--layout") request.layout = true;
        else if (option == "--set") request.settings.push_back(assignmentOption(option, value));
    }
    const std::vector<std::string>& positional = given.arguments;
    if (positional.empty()) throw std::invalid_argument("give one output picture, for example panel.png");
    if (request.width * request.scale > kWidestPicture)
        throw std::invalid_argument("--width " + std::to_string(request.width) + " at --scale " +
                                    std::to_string(request.scale) + " is " +
                                    std::to_string(request.width * request.scale) +
                                    " device pixels across; a panel picture is at most " + std::to_string(kWidestPicture) +
                                    ", wider than any screen");
    request.out = positional[0];
    return request;
}

struct Placed {
    int index;
    std::string name;
    PF_Rect frame;  // panel units
};

double valueOf(const PF_ParamDef& def) {
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER: return def.u.fs_d.value;
        case PF_Param_CHECKBOX: return def.u.bd.value;
        case PF_Param_POPUP: return def.u.pd.value;
        default: return 0;
    }
}

bool isCustomControl(const PF_ParamDef& def) {
    return def.param_type == PF_Param_NO_DATA && (def.ui_flags & PF_PUI_CONTROL) != 0 &&
           (def.ui_flags & PF_PUI_INVISIBLE) == 0;
}

// Every visible custom control stacked under its name, at its current height.
std::vector<Placed> stack(hostsim::Host& host, int width) {
    std::vector<Placed> placed;
    const auto keys = host.keys();
    float y = kGap;
    for (size_t index = 1; index < host.params().size(); ++index) {
        const PF_ParamDef& def = host.params()[index];
        if (!isCustomControl(def)) continue;
        const float top = y + kTitleHeight;
        placed.push_back({static_cast<int>(index), keys[index - 1],
                          PF_Rect{0, static_cast<A_long>(top), width, static_cast<A_long>(top) + def.ui_height}});
        y = top + def.ui_height + kGap;
    }
    return placed;
}

PF_Point pointAt(double x, double y, int scale) {
    return {static_cast<A_long>(std::lround(x / scale)), static_cast<A_long>(std::lround(y / scale))};
}

// Sends one gesture to the control under its first point, through the effect's own event handling, and
// prints what it changed.
void perform(hostsim::Host& host, const std::vector<Placed>& placed, const Gesture& gesture, int scale) {
    const PF_Point start = pointAt(gesture.x1, gesture.y1, scale);
    const Placed* target = nullptr;
    for (const Placed& control : placed)
        if (start.h >= control.frame.left && start.h < control.frame.right && start.v >= control.frame.top &&
            start.v < control.frame.bottom)
            target = &control;
    if (target == nullptr) {
        std::printf("%s: no custom control there\n", gesture.text.c_str());
        return;
    }
    const auto keys = host.keys();
    std::vector<PF_ParamDef> before = host.params();
    for (PF_ParamDef& def : host.params()) def.change_flags = 0;

    const PF_EventExtra click = host.clickControl(target->index, target->frame, start, gesture.clicks,
                                                  gesture.command ? kCommandKey : 0);
    // A double click is released where it was made, as the page releases it: a drag there would move what
    // the double click just recentred.
    if (click.send_drag != 0 && (gesture.drag || gesture.clicks < 2)) {
        // The button travels to the end point in a few steps; the last drag ends the gesture.
        const int steps = gesture.drag ? kDragSteps : 1;
        for (int k = 1; k <= steps; ++k) {
            const double f = static_cast<double>(k) / steps;
            host.dragControl(target->index, target->frame,
                             pointAt(gesture.x1 + (gesture.x2 - gesture.x1) * f, gesture.y1 + (gesture.y2 - gesture.y1) * f, scale),
                             k == steps);
        }
    }
    const std::vector<int> changed = host.changedParams();
    std::printf("%s on %s:%s\n", gesture.text.c_str(), target->name.c_str(), changed.empty() ? " nothing changed" : "");
    for (const int index : changed)
        std::printf("  %s: %g -> %g\n", keys[index - 1].c_str(), valueOf(before[index]), valueOf(host.params()[index]));
}

// Our host keeps every image and text it was handed, for tests; the command keeps none once drawn.
void forgetDrawn(hostsim::Host& host) {
    host.drawing.images.clear();
    host.drawing.images.shrink_to_fit();
    host.drawing.texts.clear();
}

int panel(const PanelRequest& request) {
    PrivateHome home("panel");
    hostsim::Host host(hostsim::HostApp::Premiere);
    host.start();
    if (std::string error; !applyAssignments(host, request.settings, error)) throw std::invalid_argument(error);
    host.drawing.screenScale = static_cast<float>(request.scale);

    // The widths the effect records decide the heights it gives the host.
    for (const Placed& control : stack(host, request.width)) {
        stopIfInterrupted();
        host.drawControl(control.index, control.frame);
        forgetDrawn(host);
    }
    host.updateParamsUi();
    for (const Gesture& gesture : request.gestures) {
        stopIfInterrupted();
        perform(host, stack(host, request.width), gesture, request.scale);
    }

    // Drawn a control at a time, each in a band of its own that goes to the file before the next is drawn:
    // memory stays that of the tallest control however long the panel is.
    const std::vector<Placed> placed = stack(host, request.width);
    const int height = placed.empty() ? 1 : placed.back().frame.bottom + static_cast<int>(kGap);
    size_t next = 0;
    int bandTop = 0;  // panel units
    const auto drawBand = [&](std::vector<uint8_t>& rows) {
        // Once interrupted, the rest of the picture goes out blank a few rows at a time, to be discarded: a
        // picture cut short would have the picture library complain of it on standard error.
        const bool interrupted = pendingSignal() != 0;
        // A band runs from the end of the control above to the end of its own control (the last one to the
        // panel's end), the gap and the name above the control included.
        const bool last = next + 1 >= placed.size();
        const int bandBottom = interrupted ? std::min(height, bandTop + kBlankBand)
                               : last      ? height
                                           : placed[next].frame.bottom;
        // The effect draws at the control's place in the whole panel, as in a host's panel.
        hostsim::PanelPicture band(request.width, bandBottom - bandTop, static_cast<float>(request.scale),
                                   hostsim::kPanelGray);
        band.firstRow = bandTop * request.scale;
        if (!interrupted && next < placed.size()) {
            const Placed& control = placed[next];
            const float titleTop = static_cast<float>(control.frame.top) - kTitleHeight;
            band.fillRect(0, titleTop, static_cast<float>(request.width), kTitleHeight - 2, kTitleGray);
            hostsim::drawPanelText(band, control.name, 8, titleTop + 14, kTitleFontSize, false, kTitleText);
            host.drawing.target = &band;
            const PF_EventExtra event = host.drawControl(control.index, control.frame);
            host.drawing.target = nullptr;
            forgetDrawn(host);
            if ((event.evt_out_flags & PF_EO_HANDLED_EVENT) == 0)
                throw std::runtime_error("the effect did not draw \"" + control.name + "\"");
        }
        ++next;
        bandTop = bandBottom;
        rows = std::move(band.rgb);
        return band.height;
    };
    removeGoneRunsTemporaries({request.out});
    OutputBatch batch;
    std::string error;
    if (!batch.writeBands(request.out, request.width * request.scale, height * request.scale, drawBand, error))
        throw std::runtime_error(error);
    if (!host.suitesBalanced() || host.drawing.liveObjects != 0)
        throw std::runtime_error("the effect left drawing suites or objects unreleased");
    stopIfInterrupted();
    if (!batch.commit(error)) throw std::runtime_error(error);

    if (request.layout)
        for (const Placed& control : placed)
            std::printf("%s %d %d %d %d\n", control.name.c_str(), control.frame.left * request.scale,
                        control.frame.top * request.scale, (control.frame.right - control.frame.left) * request.scale,
                        (control.frame.bottom - control.frame.top) * request.scale);
    return 0;
}

}  // namespace

int runPanel(const std::vector<std::string>& args) {
    return runWatched("panel", [&] { return panel(parseArguments(args)); });
}

}  // namespace tolvartool
