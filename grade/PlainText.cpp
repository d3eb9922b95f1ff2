/*
 * Steps through bytes one UTF-8 character at a time, with one helper measuring the character at a
 * position. The counter gives up at the first zero length, while the escaper writes that single
 * byte as an escape and resumes at the next.
 */
#include "grade/PlainText.h"

#include <cstdint>
#include <cstdio>

namespace tolvar {

namespace {

// The length of the well-formed UTF-8 character that starts at `at`, or 0 when none does.
size_t characterAt(std::string_view text, size_t at) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[at + k]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The size test must come first: it stops byte(1) reading past the end, so a text ending in E2
    // 82 yields 0.
    if (text.size() - at < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return length;
}

}  // namespace

// Without the cast, bytes from 0x80 up would be negative where char is signed and count as control
// bytes.
bool isControlByte(char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F; }

std::optional<size_t> utf8Characters(std::string_view text) {
    size_t characters = 0;
    for (size_t at = 0; at < text.size(); ++characters) {
        const size_t length = characterAt(text, at);
        if (length == 0) return std::nullopt;
        at += length;
    }
    return characters;
}

std::string escapedText(std::string_view text) {
    std::string escaped;
    for (size_t at = 0; at < text.size();) {
        const size_t length = characterAt(text, at);
        if (length != 0 && !isControlByte(text[at])) {
            escaped += text.substr(at, length);
            at += length;
            continue;
        }
        // Backslash, x, two digits and the terminator fill all five; the unsigned cast keeps 0xE9
        // at two digits, "\xe9".
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02x", static_cast<unsigned char>(text[at]));
        escaped += code;
        ++at;
    }
    return escaped;
}

}  // namespace tolvar
