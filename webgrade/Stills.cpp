/*
 * Keeps numbered stills in a folder, each as a picture with an optional name file and grade file
 * that share its number. The folder itself is the only index: listing the stills and choosing the
 * next number both scan the picture file names, so a name or grade without a picture is not
 * listed. Names pass through one check when they are read back, and a still without a usable name
 * is shown under its number.
 */
#include "webgrade/Stills.h"

#include "grade/PlainText.h"
#include "toolkit/NumberText.h"
#include "toolkit/WholeFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace webgrade {

namespace fs = std::filesystem;

namespace {

constexpr long long kCropForm = 1000000000;  // reference numbers from here on are centre crops
constexpr size_t kLongestName = 64;

// Session::captureReference looks for its answer under this same file name, so the two spellings
// must stay alike.
fs::path picturePath(const fs::path& folder, long long number) {
    return folder / ("reference-" + std::to_string(number) + ".ppm");
}
fs::path namePath(const fs::path& folder, long long number) {
    return folder / ("reference-" + std::to_string(number) + ".name");
}
fs::path gradePath(const fs::path& folder, long long number) {
    return folder / ("reference-" + std::to_string(number) + ".grade");
}

// The numbers N of the files "PREFIX-N.ppm" in the folder.
std::vector<long long> numbersOf(const fs::path& folder, const std::string& prefix) {
    std::vector<long long> numbers;
    std::error_code error;
    // The error code keeps a missing or unreadable folder from throwing: the scan ends and returns
    // what it has found, which may be nothing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix + "-") || !name.ends_with(".ppm")) continue;
        // The 5 is the hyphen plus ".ppm". For "reference-12.ppm", 16 characters with a prefix of
        // 9, this takes 2 characters from position 10: "12".
        const std::string digits = name.substr(prefix.size() + 1, name.size() - prefix.size() - 5);
        const auto number = tolvartool::numberFromText<long long>(digits);
        // Writing the number back must give the same digits. "007" is refused, because the paths
        // built from 7 would name a different file.
        if (number && *number >= 1 && std::to_string(*number) == digits) numbers.push_back(*number);
    }
    // Directory order is unspecified, and nextPictureNumber depends on ascending order.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

}  // namespace

std::vector<Still> stillsIn(const fs::path& folder) {
    std::vector<Still> stills;
    for (const long long number : numbersOf(folder, "reference")) {
        if (number >= kCropForm) continue;
        std::ifstream in(namePath(folder, number), std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(in), {});
        std::error_code error;
        // A missing name file reads as empty text, which stillName refuses, so still 12 is then
        // called "Still 12".
        stills.push_back({number, stillName(text).value_or("Still " + std::to_string(number)),
                          fs::exists(gradePath(folder, number), error)});
    }
    return stills;
}

long long nextPictureNumber(const fs::path& folder, const std::string& prefix) {
    long long highest = 0;
    // The numbers ascend, so the last one below the crop range is the highest. With 1, 7 and
    // 1000000003 present the next number is 8; the gap between 1 and 7 is not filled.
    for (const long long number : numbersOf(folder, prefix))
        if (number < kCropForm) highest = number;
    return highest + 1;
}

std::optional<std::string> stillName(const std::string& text) {
    // The page shows the name as text, and the name file is read back through here.
    const auto characters = tolvar::utf8Characters(text);
    if (!characters || *characters == 0 || *characters > kLongestName) return std::nullopt;
    // Without the cast, a signed char would make the bytes of accented letters negative, and they
    // would be refused as control characters.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }))
        return std::nullopt;
    return text;
}

// Writes the name unchecked; one that stillName refuses is replaced by the numbered name when
// listed.
void nameStill(const fs::path& folder, long long number, const std::string& name) {
    tolvartool::writeWhole(namePath(folder, number), name);
}

void keepStillGrade(const fs::path& folder, long long number, const std::string& grade) {
    tolvartool::writeWhole(gradePath(folder, number), grade);
}

// No grade file gives nullopt, while an empty one gives an empty string.
std::optional<std::string> stillGrade(const fs::path& folder, long long number) {
    std::ifstream in(gradePath(folder, number), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool deleteStill(const fs::path& folder, long long number) {
    std::error_code error;
    // Only the picture decides the result. The name and grade are optional, so their absence is no
    // failure, but they must go too: the number can be given out again, and a new still would
    // inherit them.
    const bool had = fs::remove(picturePath(folder, number), error);
    fs::remove(namePath(folder, number), error);
    fs::remove(gradePath(folder, number), error);
    return had;
}

}  // namespace webgrade
