// PNG files as libpng writes them, their picture data compressed on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvartool {

// Hands `write` the PNG file `stored`, which libpng wrote with its rows unfiltered (filter None) in stored
// (uncompressed) deflate blocks, with the rows filtered as libpng filters them by default (its adaptive choice
// among the five filters) and the data compressed as libpng compresses it by default, both in bands on several
// threads: each band is deflated on its own, the data before it as its dictionary, and ends on a byte
// boundary, so the bands joined are one stream (as pigz makes them), a few bytes longer than one thread's.
// Every other chunk stays byte for byte as libpng wrote it. `stored` is let go of on the way, so that the
// file is never held three times; false when it is no such file.
bool writeCompressedPng(std::vector<unsigned char>& stored, const std::function<void(std::string_view)>& write);

// A piece of one zlib stream made in bands: its bytes deflated raw (a window of 2^15 bytes), the Adler-32 of
// the data it holds, and how much data that is.
struct DeflatedBand {
    std::string deflated;
    unsigned long adler = 1;
    size_t length = 0;
    bool made = false;
};

// data[begin, end) deflated at `level` with zlib's `strategy`, with up to a window of what comes before it as
// the dictionary, ended by a flush to a byte boundary or, for the last band, by the stream's end.
DeflatedBand deflateBand(std::string_view data, size_t begin, size_t end, bool last, int level, int strategy);

// The Adler-32 of the data of these bands joined in order.
unsigned long joinedAdler(const std::vector<DeflatedBand>& bands);

// A PNG's numbers are written most significant byte first.
void appendBigEndian(std::string& out, uint32_t value);

}  // namespace tolvartool
