// Where a request ends in the bytes a connection sent: the one strict reading of a request's framing, made
// before cpp-httplib parses anything, so that no two readers can see different requests in the same bytes.
// Whatever could be read two ways is refused: a body framed both by length and by chunks, lengths that
// disagree or are not plain numbers, a coding other than exactly chunked, folded lines, header names with
// spaces, line ends without their CR, chunk extensions and trailers (no page sends them).
#pragma once

#include <cstddef>
#include <string_view>

namespace webgrade {

struct RequestFrame {
    enum class Kind { Partial, Whole, Refused };
    Kind kind = Kind::Partial;
    // Whole: the request's bytes, head and body as sent. Partial: the bytes needed before more can be said,
    // once the head gives the body's length (0 while it does not).
    size_t length = 0;
    int status = 0;         // Refused: 400, or 413 past the bound
    std::string_view why;   // Refused: the rule broken, as a sentence
};

// The first request in `sent`, which may hold only its beginning or run on into the next; at most
// `largestRequest` bytes, head and body.
RequestFrame frameRequest(std::string_view sent, size_t largestRequest);

}  // namespace webgrade
