// tolvar panel: the effect's custom controls drawn by the effect itself, as a host's effect controls panel
// shows them, into one picture. The host draws every control once at the width asked for (the effect
// records it), lets the effect bring the heights up to date for that width, then draws the picture.
#include "cli/Commands.h"
#include "cli/ControlAssignments.h"
#include "cli/Picture.h"
#include "cli/PrivateHome.h"
#include "hostsim/Host.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvarcli {

namespace {

constexpr int kDefaultWidth = 535;
constexpr int kNarrowest = 50;
constexpr int kWidest = 4000;
constexpr float kTitleHeight = 22;  // the control's name above it
constexpr float kGap = 6;
constexpr uint8_t kPanelGray = 38;
constexpr uint8_t kTitleGray = 50;
constexpr DRAWBOT_ColorRGBA kTitleText{0.8f, 0.8f, 0.8f, 1};
constexpr float kTitleFontSize = 11;

struct PanelRequest {
    std::string out;
    int width = kDefaultWidth;
    int scale = 1;
    std::vector<Assignment> settings;
    bool layout = false;
};

int wholeNumber(const std::string& option, const std::string& text, int lo, int hi) {
    int value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size() || value < lo || value > hi)
        throw std::invalid_argument(option + " takes a whole number from " + std::to_string(lo) + " to " +
                                    std::to_string(hi) + ", not \"" + text + "\"");
    return value;
}

PanelRequest parseArguments(const std::vector<std::string>& args) {
    PanelRequest request;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto next = [&]() -> const std::string& {
            if (i + 1 == args.size()) throw std::invalid_argument(arg + " needs a value after it");
            return args[++i];
        };
        if (arg == "--width") {
            request.width = wholeNumber(arg, next(), kNarrowest, kWidest);
        } else if (arg == "--scale") {
            request.scale = wholeNumber(arg, next(), 1, 4);
        } else if (arg == "--layout") {
            request.layout = true;
        } else if (arg == "--set") {
            const std::string& setting = next();
            const auto assignment = parseAssignment(setting, "--set");
            if (!assignment) throw std::invalid_argument("the setting \"" + setting + "\" is not NAME=VALUE");
            request.settings.push_back(*assignment);
        } else if (arg.rfind("--", 0) == 0) {
            throw std::invalid_argument("unknown option \"" + arg + "\"");
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 1) throw std::invalid_argument("give one output picture, for example panel.png");
    request.out = positional[0];
    return request;
}

struct Placed {
    int index;
    std::string name;
    PF_Rect frame;  // panel units
};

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

int panel(const PanelRequest& request) {
    PrivateHome home("tolvar-panel");
    hostsim::Host host(hostsim::HostApp::Premiere);
    host.start();
    if (std::string error; !applyAssignments(host, request.settings, error)) throw std::invalid_argument(error);
    host.drawing.screenScale = static_cast<float>(request.scale);

    // The widths the effect records decide the heights it gives the host.
    for (const Placed& control : stack(host, request.width)) host.drawControl(control.index, control.frame);
    host.updateParamsUi();

    const std::vector<Placed> placed = stack(host, request.width);
    const int height = placed.empty() ? 1 : placed.back().frame.bottom + static_cast<int>(kGap);
    hostsim::PanelPicture picture(request.width, height, static_cast<float>(request.scale), kPanelGray);
    host.drawing.target = &picture;
    for (const Placed& control : placed) {
        const float titleTop = static_cast<float>(control.frame.top) - kTitleHeight;
        picture.fillRect(0, titleTop, static_cast<float>(request.width), kTitleHeight - 2, kTitleGray);
        hostsim::drawPanelText(picture, control.name, 8, titleTop + 14, kTitleFontSize, false, kTitleText);
        const PF_EventExtra event = host.drawControl(control.index, control.frame);
        if ((event.evt_out_flags & PF_EO_HANDLED_EVENT) == 0)
            throw std::runtime_error("the effect did not draw \"" + control.name + "\"");
    }
    if (!host.suitesBalanced() || host.drawing.liveObjects != 0)
        throw std::runtime_error("the effect left drawing suites or objects unreleased");

    Picture out;
    out.width = picture.width;
    out.height = picture.height;
    out.bytes.reserve(static_cast<size_t>(picture.width) * picture.height * 4);
    for (size_t p = 0; p < picture.rgb.size(); p += 3)
        out.bytes.insert(out.bytes.end(), {picture.rgb[p], picture.rgb[p + 1], picture.rgb[p + 2], 255});
    if (std::string error; !writePicture(request.out, out, error)) throw std::runtime_error(error);

    if (request.layout)
        for (const Placed& control : placed)
            std::printf("%s %d %d %d %d\n", control.name.c_str(), control.frame.left * request.scale,
                        control.frame.top * request.scale, (control.frame.right - control.frame.left) * request.scale,
                        (control.frame.bottom - control.frame.top) * request.scale);
    return 0;
}

}  // namespace

int runPanel(const std::vector<std::string>& args) {
    try {
        return panel(parseArguments(args));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvar panel: %s\n", error.what());
        return 2;
    }
}

}  // namespace tolvarcli
