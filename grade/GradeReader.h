// Grade files: the controls of a grade as text, one NAME=VALUE per line. '#' starts a comment, blank lines
// are skipped, spaces around a name or a value are dropped, and a UTF-8 byte-order mark at the start is
// ignored. Stands alone: it knows no control, so every reader of grades (the tolvar tool, the frei0r
// filter) checks names and values against the effect's controls itself, with the value rules below.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvar {

struct GradeAssignment {
    std::string name;
    std::string value;
    int line = 0;  // 1 for the first line of the text; 0 for an assignment given outside a file
};

struct GradeText {
    std::vector<GradeAssignment> assignments;  // in the order written; a later one for the same name wins
    int errorLine = 0;                         // the first line at fault, 0 when every line reads
    std::string error;                         // why that line does not read

    bool ok() const { return errorLine == 0; }
};

// "NAME=VALUE" with spaces around either part dropped; nothing without an '=' or without a name.
std::optional<GradeAssignment> splitAssignment(std::string_view text);

// Every assignment of a grade, or the first line that is not one. A line holding a control byte is not
// text; the message quotes it with such bytes escaped.
GradeText parseGrade(std::string_view text);

// The whole file, or nothing with `why` saying what stopped the reading (a missing file with the system's
// reason, a folder or pipe, a file too large to be a grade). Never waits on a pipe.
std::optional<std::string> readGradeFile(const std::string& path, std::string& why);

// The value rules every reader applies, the same in every locale. A number is a finite decimal within a
// float's range such as "-12.5", "+3" or "1e-3"; a switch is 0, 1, on or off (any case); a choice is a whole number from 1 to
// `choices`.
std::optional<double> gradeNumber(std::string_view text);
// A decimal gradeNumber refuses for its size alone ("1e39", "-1e400"): a number, but beyond what a control holds.
bool gradeNumberOutOfRange(std::string_view text);
std::optional<bool> gradeSwitch(std::string_view text);
std::optional<int> gradeChoice(std::string_view text, int choices);

}  // namespace tolvar
