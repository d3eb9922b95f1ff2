// Why the effect's Cube reader refuses a file, in words a user can act on: the rule and the line. The tool
// and the frei0r filter say it for a LUT file they are given or find by number.
#pragma once

#include <string>

namespace tolvar {

struct CheckedCubeFile {
    std::string bytes;
    std::string refusal;  // empty when the effect reads the file; else one sentence naming it
};

// The bytes of a Cube file, or why the effect does not read it: refused by its size before anything is read,
// else by the rule it breaks.
CheckedCubeFile checkCubeFile(const std::string& file);

}  // namespace tolvar
