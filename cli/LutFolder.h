// The Cube files of tolvar render's command line, checked as the effect would read them, and the LUT folder
// of the run's own that serves them to the effect by number.
#pragma once

#include "hostsim/Host.h"
#include "lut/CubeRefusal.h"
#include "toolkit/ControlAssignments.h"
#include "toolkit/PrivateHome.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tolvartool {

// The bytes of a Cube file named on the command line, or why the effect does not read it: what the name is when
// it is no file, else the effect's own check.
tolvar::CheckedCubeFile readCubeFile(const std::string& file);

// The LUT number a LUT control (key) is set to last, when it names one.
std::optional<int64_t> lutNumberSet(const std::vector<Assignment>& assignments, const std::string& key);

// A LUT folder of our own holding the Cube files given on the command line under the numbers 1 and 2 (a
// file the effect would refuse ends the run); the other LUT control keeps reading the user's folder through
// a link.
class PreparedLutFolder {
public:
    // Adds the "Input LUT" and "Look" assignments that name the files given.
    PreparedLutFolder(const std::string& inputLut, const std::string& look, std::vector<Assignment>& assignments);

    // Once the controls are known: links the numbers the user's own folder serves, then points the effect here.
    // A LUT number that names no file, or a file the effect refuses, renders as no LUT; that is said once, as a
    // warning.
    void activate(const hostsim::Host& host);

private:
    TemporaryFolder folder_;
    bool active_ = false;
};

}  // namespace tolvartool
