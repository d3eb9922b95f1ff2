// Text as bytes: whether they are UTF-8, and one readable line for any bytes. What the tools write into a
// file they read again, or show on a page or a terminal, passes through here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvar {

// A byte that is no text: a control character other than the tab, or DEL.
bool isControlByte(char c);

// The number of characters when every byte belongs to a well-formed UTF-8 character (no overlong form, no
// surrogate, nothing past U+10FFFF); nothing otherwise.
std::optional<size_t> utf8Characters(std::string_view text);

// The text as one line of UTF-8: a control byte (but the tab) and a byte that belongs to no UTF-8 character
// written as an escape "\xNN", every other byte as it is.
std::string escapedText(std::string_view text);

}  // namespace tolvar
