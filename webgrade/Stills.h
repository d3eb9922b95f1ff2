// The page's stills: the reference pictures the effect captured into the cache folder, where a host's
// companion finds them too, each numbered by its file (reference-N.ppm) and named by the page
// (reference-N.name beside it).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace webgrade {

struct Still {
    long long number = 0;
    std::string name;
    bool graded = false;  // the grade it was grabbed with is kept (reference-N.grade)
};

// The whole-frame reference pictures in the folder, by number.
std::vector<Still> stillsIn(const std::filesystem::path& folder);
// The number after the highest of the files "PREFIX-N.ppm" in the folder (1 when there is none).
long long nextPictureNumber(const std::filesystem::path& folder, const std::string& prefix);
// A name the page can keep for a still: 1 to 64 characters of UTF-8 text, none of them a control character;
// an empty optional when refused.
std::optional<std::string> stillName(const std::string& text);
void nameStill(const std::filesystem::path& folder, long long number, const std::string& name);
// The grade the still was grabbed with, as a grade file holds it; and that grade read back (nothing without one).
void keepStillGrade(const std::filesystem::path& folder, long long number, const std::string& grade);
std::optional<std::string> stillGrade(const std::filesystem::path& folder, long long number);
// Removes the still's picture, its name and its grade; false when there was no such still.
bool deleteStill(const std::filesystem::path& folder, long long number);

}  // namespace webgrade
