/*
 * Scores every non-empty known name by its edit distance to the wanted one, both in lower case,
 * and returns the best in their original spelling.
 */
#include "grade/NearestNames.h"

#include <algorithm>
#include <cctype>

namespace tolvar {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Keeps one row of the distance table: after round i, row[j] is the cost of turning the first i
// letters of a into the first j of b. "tnt" to "tint" costs 1.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before the overwrite, because the next column needs the previous round's value
            // as its diagonal.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::vector<std::string> nearestNames(const std::string& name, const std::vector<std::string>& names, size_t count) {
    std::vector<std::pair<size_t, std::string>> scored;
    const std::string wanted = lowered(name);
    for (const auto& candidate : names)
        if (!candidate.empty()) scored.emplace_back(editDistance(wanted, lowered(candidate)), candidate);
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> nearest;
    // Repeated names are skipped without using up a place in `count`.
    for (size_t i = 0; i < scored.size() && nearest.size() < count; ++i)
        if (std::find(nearest.begin(), nearest.end(), scored[i].second) == nearest.end())
            nearest.push_back(scored[i].second);
    return nearest;
}

}  // namespace tolvar
