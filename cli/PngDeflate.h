// PNG files as libpng writes them, their picture data compressed on several threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvarcli {

// The PNG file `stored`, which libpng wrote with its picture data in stored (uncompressed) deflate blocks,
// with that data compressed as libpng compresses it by default, but in bands on several threads: each band
// is deflated on its own, the data before it as its dictionary, and ends on a byte boundary, so the bands
// joined are one stream (as pigz makes them), a few bytes longer than one thread's. Every other chunk, and
// the rows' filters, stay byte for byte as libpng wrote them. Nothing when `stored` is no such file.
std::optional<std::string> compressedPng(std::string_view stored);

}  // namespace tolvarcli
