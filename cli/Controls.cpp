/*
 * Lists the effect's controls by starting a host in this process and reading the parameter
 * definitions the effect registers. Each definition becomes a row of ready-made text, which the
 * filter keeps or drops, and the rows left are printed as a table or as a JSON array. Rows are
 * gathered before printing because the JSON form must know which one is last. Refused options and
 * a host that fails to start both end with status 2.
 */
#include "cli/Commands.h"
#include "hostsim/Host.h"
#include "toolkit/Json.h"
#include "toolkit/OptionReader.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace tolvartool {

namespace {

const char* kindName(PF_ParamType type) {
    switch (type) {
        case PF_Param_GROUP_START: return "group";
        case PF_Param_GROUP_END: return "group-end";
        case PF_Param_FLOAT_SLIDER: return "slider";
        case PF_Param_CHECKBOX: return "checkbox";
        case PF_Param_NO_DATA: return "custom";
        case PF_Param_COLOR: return "color";
        case PF_Param_POPUP: return "popup";
        case PF_Param_BUTTON: return "button";
        default: return "other";
    }
}

// Printed bare and without trailing zeros, so the same text serves the table and a JSON number.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The table prints range and dflt; the JSON prints min, max and defaultJson, which already hold
// JSON text. They differ where the forms do: a checkbox default is "on" in one and 1 in the other.
struct ControlRow {
    int index;
    std::string key, kind, range, dflt, shown;
    bool hidden;
    std::string min, max, defaultJson;
};

ControlRow rowOf(const hostsim::Host& host, const PF_ParamDef& def, int index, const std::string& key) {
    // The values follow the order of the fields. "-" and null are what a kind without a range or
    // default prints, so the switch only fills in what a kind has.
    ControlRow row{index, key, kindName(def.param_type), "-", "-", def.name,
                   (def.ui_flags & PF_PUI_INVISIBLE) != 0, "null", "null", "null"};
    (void)host;
    switch (def.param_type) {
        case PF_Param_FLOAT_SLIDER:
            row.min = number(def.u.fs_d.valid_min);
            row.max = number(def.u.fs_d.valid_max);
            row.range = row.min + ".." + row.max;
            row.dflt = row.defaultJson = number(def.u.fs_d.dephault);
            break;
        case PF_Param_CHECKBOX:
            row.range = "0..1";
            row.min = "0";
            row.max = "1";
            row.dflt = def.u.bd.dephault ? "on" : "off";
            row.defaultJson = def.u.bd.dephault ? "1" : "0";
            break;
        case PF_Param_POPUP:
            row.min = "1";
            row.max = std::to_string(def.u.pd.num_choices);
            // The host's popup text separates choices with '|', so three choices show as "1..3
            // (A|B|C)".
            row.range = "1.." + row.max + " (" + def.u.pd.namesptr + ")";
            row.dflt = row.defaultJson = std::to_string(def.u.pd.dephault);
            break;
        case PF_Param_COLOR: {
            const PF_Pixel c = def.u.cd.dephault;
            char text[32];
            // Alpha comes first, as in PF_Pixel: opaque red is 255,255,0,0. The JSON form is a
            // quoted string, since this is not one number.
            std::snprintf(text, sizeof text, "%d,%d,%d,%d", c.alpha, c.red, c.green, c.blue);
            row.dflt = text;
            row.defaultJson = jsonString(text);
            break;
        }
        default: break;
    }
    return row;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

constexpr OptionRule kControlsOptions[] = {{"--json"}, {"--visible"}};

}  // namespace

int runControls(const std::vector<std::string>& args) {
    bool json = false, visibleOnly = false;
    std::string filter;  // rows whose key or shown name holds it, in any case
    try {
        const GivenOptions given = readOptions(args, {"controls", kControlsOptions, 1, "one FILTER"});
        json = given.has("--json");
        visibleOnly = given.has("--visible");
        // Lowered once here; each row's key and shown name are lowered when compared.
        if (!given.arguments.empty()) filter = lowered(given.arguments[0]);
    } catch (const std::invalid_argument& refused) {
        std::fprintf(stderr, "tolvar controls: %s\n", refused.what());
        return 2;
    }
    try {
        hostsim::Host host;
        host.start();
        const auto keys = host.keys();
        if (json) std::puts("[");
        else std::printf("%-5s %-28s %-10s %-22s %-8s %-26s %s\n", "index", "key", "kind", "range", "default",
                         "shown name", "hidden");
        std::vector<ControlRow> rows;
        for (size_t position = 0; position < keys.size(); ++position) {
            // Keys are counted from 0 but controls from 1, after the input layer at entry 0. Rows
            // filtered out leave gaps, so a printed index still points into the host's parameter
            // list.
            const int index = static_cast<int>(position) + 1;
            ControlRow row = rowOf(host, host.params()[index], index, keys[position]);
            if (visibleOnly && row.hidden) continue;
            // A match in either the key or the shown name keeps the row.
            if (!filter.empty() && lowered(row.key).find(filter) == std::string::npos &&
                lowered(row.shown).find(filter) == std::string::npos)
                continue;
            rows.push_back(std::move(row));
        }
        for (size_t position = 0; position < rows.size(); ++position) {
            const ControlRow& row = rows[position];
            if (json) {
                // The comma depends on the rows kept, not on all controls, so the last one printed
                // has none. With no rows the brackets alone form an empty array. The kind needs no
                // escaping because kindName returns plain words.
                std::printf("  {\"index\": %d, \"key\": %s, \"kind\": \"%s\", \"min\": %s, \"max\": %s, "
                            "\"default\": %s, \"shown\": %s, \"hidden\": %s}%s\n",
                            row.index, jsonString(row.key).c_str(), row.kind.c_str(), row.min.c_str(),
                            row.max.c_str(), row.defaultJson.c_str(), jsonString(row.shown).c_str(),
                            row.hidden ? "true" : "false", position + 1 < rows.size() ? "," : "");
            } else {
                std::printf("%-5d %-28s %-10s %-22s %-8s %-26s %s\n", row.index, row.key.c_str(), row.kind.c_str(),
                            row.range.c_str(), row.dflt.c_str(), row.shown.c_str(), row.hidden ? "hidden" : "");
            }
        }
        if (json) std::puts("]");
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvar controls: %s\n", error.what());
        return 2;
    }
}

}  // namespace tolvartool
