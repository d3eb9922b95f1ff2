#include "cli/CubeRefusal.h"

#include "lut/CubeReader.h"

namespace tolvarcli {

// The reader names the rule itself, so the words never drift from what it refuses.
std::string whyCubeRefused(std::string_view bytes) { return tolvar::readCube(bytes).refusal; }

}  // namespace tolvarcli
