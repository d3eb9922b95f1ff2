// Answers to the companion appear whole: written under a temporary name, then moved into place.
#pragma once

#include <string>

namespace tolvar {

// Writes text to path + ".tmp" and renames it onto path; writes nothing when the temporary file
// cannot be created.
void writeAnswerFile(const std::string& path, const std::string& text);

// Reads at most limit bytes of a claimed request and deletes it.
std::string takeRequest(const std::string& claimedPath, size_t limit);

}  // namespace tolvar
