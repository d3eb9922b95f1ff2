// tolvar pick: a colour picked into a swatch control, handled by the effect as a host would send it,
// and what that changed. The effect runs with HOME pointed at a private temporary folder, so the log
// lines read back are exactly this run's and the user's own cache folder is neither read nor written.
#include "cli/Commands.h"
#include "grade/NearestNames.h"
#include "hostsim/Host.h"
#include "toolkit/ControlAssignments.h"
#include "toolkit/Interruption.h"
#include "toolkit/Json.h"
#include "toolkit/NumberText.h"
#include "toolkit/OptionReader.h"
#include "toolkit/PrivateHome.h"
#include "toolkit/WholeFile.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tolvartool {

namespace {

namespace fs = std::filesystem;

struct PickRequest {
    std::string key;
    PF_Pixel color{};
    std::vector<Assignment> settings;
    bool json = false;
    std::string gradeOut;  // where to write the controls that differ from their defaults, as a grade file
};

// Cuts the text at its commas, one channel per pass, and throws std::invalid_argument for anything
// but four whole numbers. "255,10,20,30" gives alpha 255, red 10, green 20, blue 30.
PF_Pixel parseColor(const std::string& text) {
    uint8_t channels[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i == 3;
        // The first three parts must be followed by a comma and the fourth must not, so one test
        // catches both wrong counts: "1,2,3" fails at i = 2 for want of a comma, "1,2,3,4,5" fails
        // at i = 3 because one is left.
        if (last != (comma == std::string::npos))
            throw std::invalid_argument("the colour \"" + text + "\" is not four numbers A,R,G,B");
        const std::string part = text.substr(start, last ? std::string::npos : comma - start);
        const auto value = numberFromText<int>(part);
        // The range is checked while the value is still an int; after the cast to uint8_t, 256
        // would have become 0.
        if (!value || *value < 0 || *value > 255)
            throw std::invalid_argument("the colour \"" + text + "\" has \"" + part + "\" where a whole number 0 to 255 belongs");
        channels[i] = static_cast<uint8_t>(*value);
        // On the last pass comma is npos and this wraps to 0, which is harmless because the loop
        // ends there.
        start = comma + 1;
    }
    return PF_Pixel{channels[0], channels[1], channels[2], channels[3]};
}

constexpr OptionRule kPickOptions[] = {{"--json"}, {"--set", true, true}, {"--grade-out", true}};

PickRequest parseArguments(const std::vector<std::string>& args) {
    PickRequest request;
    const GivenOptions given = readOptions(args, {"pick", kPickOptions, 2, "a KEY and a colour A,R,G,B"});
    for (const auto& [option, value] : given.options) {
        if (option == "--json") request.json = true;
        else if (option == "--set") request.settings.push_back(assignmentOption(option, value));
        else if (option == "--grade-out") request.gradeOut = value;
    }
    const std::vector<std::string>& positional = given.arguments;
    if (positional.size() != 2) throw std::invalid_argument("give a swatch control's key and a colour A,R,G,B");
    request.key = positional[0];
    request.color = parseColor(positional[1]);
    return request;
}

// Shortest text that reads back as the same double, so 0.1 stays "0.1"; 32 characters hold any
// such text. JSON has no infinity or NaN, hence null. to_chars writes no terminating zero, so the
// length comes from result.ptr.
std::string number(double value) {
    if (!std::isfinite(value)) return "null";
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A file that cannot be opened gives no lines rather than an error, so a run without a log prints
// an empty one.
std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The kinds of control whose value is compared as a number. The others keep 0 in the defaults and
// before tables and are left out of the grade file.
bool holdsNumber(const PF_ParamDef& def) {
    return def.param_type == PF_Param_FLOAT_SLIDER || def.param_type == PF_Param_CHECKBOX ||
           def.param_type == PF_Param_POPUP;
}

// The order of the steps decides what is reported: defaults are read from the fresh host, then the
// --set values go in, then the values before the pick are noted, and only then is the colour
// picked.
int pick(const PickRequest& request) {
    // Must stay ahead of the host, so that HOME already points at the private folder when the
    // effect starts.
    PrivateHome home("pick");
    hostsim::Host host;
    host.start();

    // Parameter 0 has no key, so the key of parameter n is keys[n - 1]; the loops below start at 1
    // for that reason.
    const auto keys = host.keys();
    std::vector<double> defaults(host.params().size());
    for (size_t index = 1; index < defaults.size(); ++index)
        if (holdsNumber(host.params()[index])) defaults[index] = host.value(keys[index - 1]);

    const int target = host.indexOf(request.key);
    // Covers an unknown key as well as parameter 0, which is no control. Only colour controls are
    // offered as near names, since no other kind would be accepted below.
    if (target < 1) {
        std::vector<std::string> swatches;
        for (size_t index = 1; index < host.params().size(); ++index)
            if (host.params()[index].param_type == PF_Param_COLOR) swatches.push_back(keys[index - 1]);
        std::string message = "no control has the key \"" + request.key + "\"; nearest swatch keys:";
        const auto nearest = tolvar::nearestNames(request.key, swatches);
        for (size_t i = 0; i < nearest.size(); ++i) message += (i ? ", \"" : " \"") + nearest[i] + "\"";
        throw std::invalid_argument(message);
    }
    if (host.params()[target].param_type != PF_Param_COLOR)
        throw std::invalid_argument("\"" + request.key + "\" is not a colour swatch control");
    if (std::string error; !applyAssignments(host, request.settings, error)) throw std::invalid_argument(error);

    // Taken after the settings were applied, so that the old value shown for a control is the one
    // the pick met and not its default.
    std::vector<double> before(host.params().size());
    for (size_t index = 1; index < before.size(); ++index)
        if (holdsNumber(host.params()[index])) before[index] = host.value(keys[index - 1]);

    if (const PF_Err err = host.pickColor(request.key, request.color))
        throw std::runtime_error("the effect answered the change with error " + std::to_string(err));

    std::vector<std::pair<std::string, std::pair<double, double>>> changes;
    for (const int index : host.changedParams())
        changes.push_back({keys[index - 1], {before[index], host.value(keys[index - 1])}});
    const std::vector<std::string> log = linesOf(home.cacheFolder() / "ui-log.txt");
    if (!request.gradeOut.empty()) {
        // Measured against the defaults, not against the values before the pick, so what --set
        // changed is written too. With a default of 0, a control set to 5 and untouched by the
        // pick still gets its key=5 line.
        std::string grade = "# tolvar pick " + request.key + ": the controls that differ from their defaults\n";
        for (size_t index = 1; index < defaults.size(); ++index)
            if (holdsNumber(host.params()[index]) && host.value(keys[index - 1]) != defaults[index])
                grade += keys[index - 1] + "=" + number(host.value(keys[index - 1])) + "\n";
        // Written before anything is printed: when the file cannot be replaced, the run fails
        // without having shown a result.
        if (std::string error; !replaceFile(request.gradeOut, grade, error)) throw std::runtime_error(error);
    }

    if (request.json) {
        // Each changed control maps to its old and new value, as in {"changed": {"key": [0, 1]},
        // "log": ["line"]}.
        std::string text = "{\"changed\": {";
        for (size_t i = 0; i < changes.size(); ++i) {
            const auto& [key, values] = changes[i];
            text += (i ? ", " : "") + jsonString(key) + ": [" + number(values.first) + ", " + number(values.second) + "]";
        }
        text += "}, \"log\": [";
        for (size_t i = 0; i < log.size(); ++i) text += (i ? ", " : "") + jsonString(log[i]);
        std::puts((text + "]}").c_str());
    } else {
        for (const auto& [key, values] : changes)
            std::printf("%s: %s -> %s\n", key.c_str(), number(values.first).c_str(), number(values.second).c_str());
        for (const auto& line : log) std::puts(line.c_str());
    }
    return 0;
}

}  // namespace

// Arguments are parsed inside the watched call, so a bad colour or option throws from the same
// place as a failure of the pick itself.
int runPick(const std::vector<std::string>& args) {
    return runWatched("pick", [&] { return pick(parseArguments(args)); });
}

}  // namespace tolvartool
