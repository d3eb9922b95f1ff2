// "NAME=VALUE" control assignments from the command line and from grade files, checked against the
// effect's controls and applied to a host's parameter list.
#pragma once

#include "hostsim/Host.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvartool {

struct Assignment {
    std::string key;
    std::string value;
    std::string origin;  // where it was written, for messages: "--set" or "grade.txt:3"
};

// Splits "NAME=VALUE" (spaces around either part are dropped); nullopt without an '='.
std::optional<Assignment> parseAssignment(const std::string& text, const std::string& origin);

// A grade, read by grade/ (one NAME=VALUE per line, '#' comments). Returns false (readGradeFile: nothing) with
// a message naming the file and line when a line is not an assignment, or saying why the file cannot be read;
// readGradeFile returns the file's text as read.
bool parseGrade(const std::string& text, const std::string& name, std::vector<Assignment>& into, std::string& error);
std::optional<std::string> readGradeFile(const std::string& path, std::vector<Assignment>& into, std::string& error);

// Sets every assignment in order (a later one wins), by grade/'s value rules: sliders take numbers,
// checkboxes 0, 1, on or off, popups a choice number, buttons on (pressed) or off. A supervised control
// then gets the effect's change handling, as a user's change in a host. Returns false with one sentence on
// the first assignment at fault.
bool applyAssignments(hostsim::Host& host, const std::vector<Assignment>& assignments, std::string& error);

}  // namespace tolvartool
