// Where the pictures for the companion live in the cache folder.
#pragma once

#include <cstdint>
#include <string>

namespace tolvar {

// The cache folder formed from HOME, made (with the folders above it) when missing; "" when HOME is unset or
// empty or the folder cannot be made.
std::string madeCacheFolder();

// The folder + "/snapshot-N": the base path of snapshot set N, or "" when there is no folder.
std::string snapshotBase(int64_t request);

// The folder + "/reference-R.ppm" for R of 1 or more, else "" (also when there is no folder).
std::string referencePath(int64_t request);

bool fileExists(const std::string& path);

}  // namespace tolvar
