// A control key formed at compile time ("Red In 12"), so tables of keys can be built and searched by the
// compiler and a key that names no control stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tolvar {

class FixedKey {
public:
    constexpr FixedKey() = default;
    // A key is its text, so text converts to a key implicitly.
    constexpr FixedKey(std::string_view text) { append(text); }
    template <std::size_t N>
    constexpr FixedKey(const char (&text)[N]) : FixedKey(std::string_view(text, N - 1)) {}

    constexpr FixedKey& append(std::string_view text) {
        for (char c : text) push(c);
        return *this;
    }
    constexpr FixedKey& appendNumber(int number) {
        if (number >= 10) appendNumber(number / 10);
        push(static_cast<char>('0' + number % 10));
        return *this;
    }
    constexpr std::string_view view() const { return {text_.data(), length_}; }
    constexpr std::size_t size() const { return length_; }

private:
    constexpr void push(char c) {
        if (length_ + 1 >= text_.size()) throw "a control key is longer than FixedKey holds";
        text_[length_++] = c;
    }

    std::array<char, 32> text_{};
    std::size_t length_ = 0;
};

}  // namespace tolvar
