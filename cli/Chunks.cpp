/*
 * Parses K/N and splits an inclusive frame range into N contiguous parts whose sizes differ by at
 * most one.
 */
#include "cli/Chunks.h"

#include "toolkit/NumberText.h"

#include <algorithm>
#include <stdexcept>

namespace tolvartool {

Chunk parseChunk(const std::string& text) {
    const size_t slash = text.find('/');
    const auto index = slash == std::string::npos ? std::nullopt : numberFromText<long>(text.substr(0, slash));
    const auto count = slash == std::string::npos ? std::nullopt : numberFromText<long>(text.substr(slash + 1));
    if (!index || !count || *count < 1 || *index < 1 || *index > *count)
        throw std::invalid_argument("--chunk takes K/N, part K of N parts with 1 <= K <= N, not \"" + text + "\"");
    return {*index, *count};
}

std::optional<std::pair<long, long>> framesOfChunk(long first, long last, const Chunk& chunk) {
    const long length = last - first + 1;
    const long base = length / chunk.count, longer = length % chunk.count;
    const long before = chunk.index - 1;  // parts before this one
    // The first `longer` parts hold one extra frame. Frames 1-10 in 4 parts: base 2, longer 2, so
    // part 3 starts at 1 + 4 + 2 = 7 and holds 7-8.
    const long start = first + before * base + std::min(before, longer);
    const long size = base + (before < longer ? 1 : 0);
    // With more parts than frames the last ones are empty: 3 frames in 5 parts leave parts 4 and 5
    // nothing.
    if (size == 0) return std::nullopt;
    return std::pair{start, start + size - 1};
}

}  // namespace tolvartool
