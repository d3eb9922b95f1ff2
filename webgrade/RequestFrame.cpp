/*
 * Finds how many of the bytes received make up the first request, keeping nothing between calls.
 * frameRequest walks the head line by line through lineAt, checks the request line and headers,
 * and notes how the body is framed. It then either adds the Content-Length to the head's size or
 * hands frameChunks the offset where the chunks begin. As nothing is remembered, a partial request
 * is framed again from its first byte once more has arrived.
 */
#include "webgrade/RequestFrame.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

namespace webgrade {

namespace {

constexpr size_t kLargestHead = 16 * 1024;  // the page's request lines and headers take a few hundred bytes
constexpr size_t kMostHeaders = 100;
constexpr size_t kLongestLength = 15;       // digits of a Content-Length: more is past any bound
constexpr size_t kLongestChunkSize = 8;     // hexadecimal digits of a chunk's size

RequestFrame partial(size_t needed = 0) { return {RequestFrame::Kind::Partial, needed, 0, {}}; }
RequestFrame whole(size_t length) { return {RequestFrame::Kind::Whole, length, 0, {}}; }
RequestFrame refused(std::string_view why, int status = 400) { return {RequestFrame::Kind::Refused, 0, status, why}; }
RequestFrame tooLarge() { return refused("the request is larger than any the page sends", 413); }

enum class Line { Missing, Bare, Found };

// The line that begins at `at`, without its CRLF; Missing while its end has not arrived, Bare when it ends in
// a LF without its CR.
Line lineAt(std::string_view text, size_t at, std::string_view& line) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return Line::Missing;
    // With `at` 0 and a LF as the first byte, text[end - 1] would read before the text; the first
    // test prevents that.
    if (end == at || text[end - 1] != '\r') return Line::Bare;
    line = text.substr(at, end - 1 - at);
    return Line::Found;
}

bool isToken(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isControl(char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f; }

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Not empty, and every character of the kind: digits, hexadecimal digits, capitals or visible ones.
template <typename Kind>
bool allOf(std::string_view text, Kind kind) {
    // all_of is true for an empty range, so the first test is what refuses a Content-Length or a
    // chunk size without digits.
    return !text.empty() && std::all_of(text.begin(), text.end(), [kind](char c) { return kind(static_cast<unsigned char>(c)); });
}
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool hexDigit(unsigned char c) { return std::isxdigit(c) != 0; }
bool capital(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool visible(unsigned char c) { return c > 0x20 && c < 0x7f; }

// METHOD SP TARGET SP HTTP/1.x, each part without spaces or control characters.
bool plainRequestLine(std::string_view line, bool& oldVersion) {
    // Doubled or extra spaces fail below: "GET  / HTTP/1.1" has its first two at 3 and 4, which
    // leaves an empty target, and a third space would fall into the version.
    const size_t first = line.find(' '), second = line.find(' ', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos) return false;
    const std::string_view method = line.substr(0, first), target = line.substr(first + 1, second - first - 1),
                           version = line.substr(second + 1);
    oldVersion = version == "HTTP/1.0";
    return allOf(method, capital) && allOf(target, visible) && (oldVersion || version == "HTTP/1.1");
}

std::string_view trimmed(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    return value;
}

// The chunks of a body that begins at `at`, up to the last chunk and the blank line after it.
RequestFrame frameChunks(std::string_view sent, size_t at, size_t largestRequest) {
    for (std::string_view line;;) {
        const Line found = lineAt(sent, at, line);
        if (found == Line::Missing) return sent.size() > largestRequest ? tooLarge() : partial();
        if (found == Line::Bare) return refused("a line ends without CR");
        uint64_t size = 0;
        // Eight digits reach at most 0xffffffff, so the 64-bit sum `at + size + 2` below cannot
        // wrap. An extension such as "5;a" fails because ';' is no hexadecimal digit.
        if (line.size() > kLongestChunkSize || !allOf(line, hexDigit) ||
            std::from_chars(line.data(), line.data() + line.size(), size, 16).ec != std::errc())
            return refused("a chunk's size is not a plain hexadecimal number");
        at += line.size() + 2;
        if (at + size + 2 > largestRequest) return tooLarge();
        // substr throws when its start is past the end, hence the min. For the last chunk, of size
        // 0, these two bytes are the blank line.
        const std::string_view end = sent.substr(std::min(sent.size(), at + size), 2);
        // Compares as much of the CRLF as has arrived: nothing yet, or a lone CR, passes here and
        // becomes partial below, while a wrong byte is refused at once.
        if (std::string_view("\r\n").substr(0, end.size()) != end)
            return refused(size == 0 ? "a chunked body ends with trailers" : "a chunk does not end where its size says");
        if (end.size() < 2) return partial();
        // For "5\r\nhello\r\n0\r\n\r\n" from 0, `at` is 3 after the size line, 10 after the data
        // and its CRLF, 13 after the second size line, and the body ends at 15.
        at += size + 2;
        if (size == 0) return whole(at);
    }
}

}  // namespace

RequestFrame frameRequest(std::string_view sent, size_t largestRequest) {
    const size_t headBound = std::min(kLargestHead, largestRequest);
    std::string_view line;
    size_t at = 0;
    bool oldVersion = false;
    std::optional<uint64_t> length;
    bool chunked = false;
    for (size_t headers = 0;; ++headers) {
        const Line found = lineAt(sent, at, line);
        // The unfinished line makes the head longer than what has arrived, so past the bound there
        // is no use in waiting.
        if (found == Line::Missing) return sent.size() > headBound ? tooLarge() : partial();
        if (found == Line::Bare) return refused("a line ends without CR");
        at += line.size() + 2;
        if (at > headBound) return tooLarge();
        if (headers == 0) {
            if (!plainRequestLine(line, oldVersion)) return refused("the request line is not METHOD TARGET HTTP/1.1");
            continue;
        }
        if (line.empty()) break;
        // The request line was 0, so the first header is 1: 100 headers pass and the 101st is
        // refused. The blank line has already left the loop.
        if (headers > kMostHeaders) return refused("the request has too many headers");
        if (line.front() == ' ' || line.front() == '\t') return refused("a header is folded onto a second line");
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0 || !std::all_of(line.begin(), line.begin() + colon, isToken))
            return refused("a header is not NAME: VALUE with a name of letters, digits and marks");
        const std::string_view name = line.substr(0, colon), value = trimmed(line.substr(colon + 1));
        if (std::any_of(value.begin(), value.end(), isControl)) return refused("a header's value holds a control character");
        if (sameWord(name, "Content-Length")) {
            uint64_t number = 0;
            if (value.size() > kLongestLength || !allOf(value, digit)) return refused("a Content-Length is not a plain number");
            // One to 15 digits fit in 64 bits, so the conversion cannot fail and its result needs
            // no check.
            std::from_chars(value.data(), value.data() + value.size(), number);
            if (length && *length != number) return refused("two Content-Length headers disagree");
            length = number;
        } else if (sameWord(name, "Transfer-Encoding")) {
            if (chunked || !sameWord(value, "chunked")) return refused("a Transfer-Encoding other than one chunked");
            chunked = true;
        }
    }
    if (length && chunked) return refused("a body framed both by Content-Length and as chunked");
    if (chunked && oldVersion) return refused("an HTTP/1.0 request with a chunked body");
    if (chunked) return frameChunks(sent, at, largestRequest);
    if (!length) return whole(at);
    // `at` is at most headBound, hence at most largestRequest, so the subtraction cannot wrap.
    // With a bound of 1000 and a head of 200, a length of 800 passes and 801 is refused.
    if (*length > largestRequest - at) return tooLarge();
    const size_t total = at + static_cast<size_t>(*length);
    return sent.size() >= total ? whole(total) : partial(total);
}

}  // namespace webgrade
