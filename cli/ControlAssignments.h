// "NAME=VALUE" control assignments from the command line and from grade files, checked against the
// effect's controls and applied to a host's parameter list.
#pragma once

#include "hostsim/Host.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvarcli {

struct Assignment {
    std::string key;
    std::string value;
    std::string origin;  // where it was written, for messages: "--set" or "grade.txt:3"
};

// Splits "NAME=VALUE" (spaces around either part are dropped); nullopt without an '='.
std::optional<Assignment> parseAssignment(const std::string& text, const std::string& origin);

// A grade: one NAME=VALUE per line; '#' starts a comment; blank lines are skipped.
// Returns false with a message naming the file and line when a line is not an assignment.
bool parseGrade(const std::string& text, const std::string& name, std::vector<Assignment>& into, std::string& error);
bool readGradeFile(const std::string& path, std::vector<Assignment>& into, std::string& error);

// ASCII letters in lower case, for comparing keys and names in any case.
std::string lowered(std::string text);

// The keys closest in spelling to a key the effect does not have, best first.
std::vector<std::string> nearestKeys(const std::string& key, const std::vector<std::string>& keys, size_t count = 3);

// Sets every assignment in order (a later one wins). Sliders take numbers, checkboxes 0, 1, on or off,
// popups a choice number. Returns false with one sentence on the first assignment at fault.
bool applyAssignments(hostsim::Host& host, const std::vector<Assignment>& assignments, std::string& error);

}  // namespace tolvarcli
