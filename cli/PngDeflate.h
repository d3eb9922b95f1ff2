// PNG files as libpng writes them, their picture data compressed on several threads.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace tolvarcli {

// Hands `write` the PNG file `stored`, which libpng wrote with its rows unfiltered (filter None) in stored
// (uncompressed) deflate blocks, with the rows filtered as libpng filters them by default (its adaptive choice
// among the five filters) and the data compressed as libpng compresses it by default, both in bands on several
// threads: each band is deflated on its own, the data before it as its dictionary, and ends on a byte
// boundary, so the bands joined are one stream (as pigz makes them), a few bytes longer than one thread's.
// Every other chunk stays byte for byte as libpng wrote it. `stored` is let go of on the way, so that the
// file is never held three times; false when it is no such file.
bool writeCompressedPng(std::vector<unsigned char>& stored, const std::function<void(std::string_view)>& write);

}  // namespace tolvarcli
