// A frame range cut into N contiguous parts for a farm: "--chunk K/N" renders the K-th of them, so that N
// machines each given one K cover the range once between them.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tolvartool {

struct Chunk {
    long index = 1;  // K, from 1
    long count = 1;  // N
};

// "K/N" with 1 <= K <= N; throws std::invalid_argument with one sentence naming the text otherwise.
Chunk parseChunk(const std::string& text);

// The frames of part K of first..last cut into N: parts in order, each of the range's length / N frames and
// the first (length % N) of them one more, so that no two differ by more than one frame. Nothing when the
// part is empty (a range shorter than N).
std::optional<std::pair<long, long>> framesOfChunk(long first, long last, const Chunk& chunk);

}  // namespace tolvartool
