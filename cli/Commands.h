// The tolvar command's subcommands; each returns the process exit status.
#pragma once

#include <string>
#include <vector>

namespace tolvartool {

// Gives the subcommands one shared signature: args holds the words after the subcommand's own
// name, so runFarm finds submit or status in args[0] and can call runRender directly with a list
// it builds itself.
int runControls(const std::vector<std::string>& args);
int runRender(const std::vector<std::string>& args);
int runPick(const std::vector<std::string>& args);
int runLive(const std::vector<std::string>& args);
int runCompare(const std::vector<std::string>& args);
int runPanel(const std::vector<std::string>& args);
int runPickColor(const std::vector<std::string>& args);
int runFaces(const std::vector<std::string>& args);
int runGear(const std::vector<std::string>& args);
int runFarm(const std::vector<std::string>& args);

}  // namespace tolvartool
