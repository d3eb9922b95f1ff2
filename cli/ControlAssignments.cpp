/*
 * Turns NAME=VALUE text into checked changes of a host's controls. Reading only splits the text
 * into Assignment entries; whether a name exists and a value fits is decided later by
 * applyAssignments, against the parameter definitions of a host that must already be started. Each
 * entry carries its origin along, so that the one-sentence error handed back can say where the
 * text was written. A failure does not undo what came before it: entries already read stay in the
 * list and controls already set stay set.
 */
#include "cli/ControlAssignments.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvarcli {

namespace {

// The carriage return is dropped as well, since getline leaves it at the end of each line of a
// file with CRLF line ends.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Counts the single-letter insertions, deletions and replacements that turn a into b, keeping one
// row of the usual table. "gian" to "gain" costs 2, because a swap of neighbours counts as two
// replacements.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Until it is overwritten, row[j] still belongs to the previous letter of a; it is
            // saved because the next column needs it as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A whole, finite decimal number; one too small to hold (1e-320) is the nearest the machine holds.
std::optional<double> numberIn(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // errno is not consulted: a number too large, such as 1e999, comes back infinite and is
    // refused by isfinite, as are "inf" and "nan".
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Six significant digits, for messages only: 1234567 would read 1.23457e+06.
std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string quoted(const Assignment& a) { return "\"" + a.key + "=" + a.value + "\" (" + a.origin + ")"; }

}  // namespace

std::string lowered(std::string text) {
    // The parameter is unsigned char because tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::optional<Assignment> parseAssignment(const std::string& text, const std::string& origin) {
    // The first '=' splits, so "A=b=c" is the key "A" with the value "b=c". An empty value passes
    // here and is refused by applyAssignments.
    const auto equals = text.find('=');
    if (equals == std::string::npos) return std::nullopt;
    Assignment a{trimmed(text.substr(0, equals)), trimmed(text.substr(equals + 1)), origin};
    if (a.key.empty()) return std::nullopt;
    return a;
}

bool parseGrade(const std::string& text, const std::string& name, std::vector<Assignment>& into, std::string& error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        const auto hash = line.find('#');
        // The comment is cut off before the split, so neither a name nor a value in a grade can
        // hold a '#'. Skipped lines still count towards the number in the origin.
        if (hash != std::string::npos) line.erase(hash);
        if (trimmed(line).empty()) continue;
        const std::string origin = name + ":" + std::to_string(number);
        const auto parsed = parseAssignment(line, origin);
        if (!parsed) {
            error = origin + ": \"" + trimmed(line) + "\" is not NAME=VALUE";
            return false;
        }
        into.push_back(*parsed);
    }
    return true;
}

bool readGradeFile(const std::string& path, std::vector<Assignment>& into, std::string& error) {
    std::error_code ignored;
    // Opening a folder as a stream can succeed on some systems and would then read as an empty
    // grade, so folders are refused first.
    if (std::filesystem::is_directory(path, ignored)) {
        error = "cannot read the grade file " + path + ": it is a folder";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the grade file " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseGrade(text.str(), path, into, error);
}

std::vector<std::string> nearestKeys(const std::string& key, const std::vector<std::string>& keys, size_t count) {
    std::vector<std::pair<size_t, std::string>> scored;
    const std::string wanted = lowered(key);
    for (const auto& candidate : keys)
        if (!candidate.empty()) scored.emplace_back(editDistance(wanted, lowered(candidate)), candidate);
    // A stable sort, so keys equally far away stay in the order of the effect's controls.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> nearest;
    for (size_t i = 0; i < scored.size() && nearest.size() < count; ++i)
        if (std::find(nearest.begin(), nearest.end(), scored[i].second) == nearest.end())
            nearest.push_back(scored[i].second);
    return nearest;
}

bool applyAssignments(hostsim::Host& host, const std::vector<Assignment>& assignments, std::string& error) {
    for (const Assignment& a : assignments) {
        const int index = host.indexOf(a.key);
        // Entry 0 of an effect's parameter list is its input layer, not a control, so it is
        // refused like an index out of range.
        if (index < 1 || index >= static_cast<int>(host.params().size())) {
            error = "no control is named \"" + a.key + "\" (" + a.origin + "); nearest keys:";
            const auto nearest = nearestKeys(a.key, host.keys());
            for (size_t i = 0; i < nearest.size(); ++i) error += (i ? ", \"" : " \"") + nearest[i] + "\"";
            return false;
        }
        const PF_ParamDef& def = host.params()[index];
        std::optional<double> value;
        switch (def.param_type) {
            case PF_Param_FLOAT_SLIDER:
                // A host's control never goes past its range; neither does a value given here.
                value = numberIn(a.value);
                // The bounds are floats, so the value is compared as a float. With a lower bound
                // of 0.1f, about 0.1000000015, the double 0.1 would fall just below it and be
                // refused.
                if (value && (static_cast<float>(*value) < def.u.fs_d.valid_min ||
                              static_cast<float>(*value) > def.u.fs_d.valid_max)) {
                    error = quoted(a) + ": the value must lie in " + shortNumber(def.u.fs_d.valid_min) + ".." +
                            shortNumber(def.u.fs_d.valid_max);
                    return false;
                }
                break;
            case PF_Param_CHECKBOX: {
                const std::string word = lowered(a.value);
                if (word == "on" || word == "1") value = 1;
                if (word == "off" || word == "0") value = 0;
                if (!value) {
                    error = quoted(a) + ": a checkbox takes 0, 1, on or off";
                    return false;
                }
                break;
            }
            case PF_Param_POPUP:
                value = numberIn(a.value);
                // 2.5 fails the floor test. Text that is no number skips this block and gets the
                // message after the switch.
                if (value && (*value != std::floor(*value) || *value < 1 || *value > def.u.pd.num_choices)) {
                    error = quoted(a) + ": the choice must be a whole number from 1 to " +
                            std::to_string(def.u.pd.num_choices);
                    return false;
                }
                break;
            default:
                error = quoted(a) + ": this control holds no number";
                return false;
        }
        if (!value) {
            error = quoted(a) + ": the value is not a number";
            return false;
        }
        host.setValue(a.key, *value);
    }
    return true;
}

}  // namespace tolvarcli
