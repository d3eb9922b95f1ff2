/*
 * Checks a PPM held in memory and copies its pixels into a new shared picture. parsePpm moves one
 * offset through the header by way of readNumber, and every check comes before the pixels are
 * copied. The serial is taken last, so a rejected file uses none up.
 */
#include "compare/RefPic.h"

#include <atomic>

namespace tolvar {
namespace {

bool isSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The first serial is 1, so the default 0 never belongs to a parsed picture. The atomic counter
// keeps serials distinct across threads.
int64_t nextRefSerial() {
    static std::atomic<int64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Skips white space and comment lines, then reads a decimal number; false when there is none or it is far
// beyond any accepted value.
bool readNumber(const uint8_t* bytes, size_t size, size_t& at, int64_t& number) {
    // Loops because a comment may be followed by more white space or another comment.
    for (;;) {
        while (at < size && isSpace(bytes[at])) ++at;
        if (at < size && bytes[at] == '#') {
            while (at < size && bytes[at] != '\n') ++at;
            continue;
        }
        break;
    }
    constexpr int64_t kTooLarge = int64_t{1} << 40;
    const size_t start = at;
    number = 0;
    while (at < size && bytes[at] >= '0' && bytes[at] <= '9') {
        number = number * 10 + (bytes[at] - '0');
        // Checked after every digit, so the multiplication by 10 cannot overflow 64 bits.
        if (number > kTooLarge) return false;
        ++at;
    }
    return at > start;
}

}  // namespace

std::shared_ptr<const RefPic> parsePpm(const uint8_t* bytes, size_t size) {
    if (size < 2 || bytes[0] != 'P' || bytes[1] != '6') return nullptr;
    size_t at = 2;
    int64_t width = 0, height = 0, maximum = 0;
    if (!readNumber(bytes, size, at, width) || !readNumber(bytes, size, at, height) ||
        !readNumber(bytes, size, at, maximum))
        return nullptr;
    // Exactly one white-space byte separates the header from the pixels.
    if (at >= size || !isSpace(bytes[at])) return nullptr;
    ++at;
    if (width < 1 || width > kRefPicMaxSide || height < 1 || height > kRefPicMaxSide || maximum != 255) return nullptr;
    // With both sides at 16384 this is 805,306,368 bytes.
    const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    // at is at most size here, so the subtraction cannot wrap.
    if (size - at < pixelBytes) return nullptr;
    auto picture = std::make_shared<RefPic>();
    picture->width = static_cast<int32_t>(width);
    picture->height = static_cast<int32_t>(height);
    picture->pixels.assign(bytes + at, bytes + at + pixelBytes);
    picture->serial = nextRefSerial();
    return picture;
}

}  // namespace tolvar
