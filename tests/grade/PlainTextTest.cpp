/*
 * Checks the two helpers that deal with arbitrary bytes: utf8Characters counts characters or
 * rejects the text as a whole, and escapedText makes such bytes printable. The first test also
 * labels its failures through escapedText, so malformed cases stay readable.
 */
#include "grade/PlainText.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvar {
namespace {

using namespace std::string_literals;

TEST(PlainText, CountsTheCharactersOfWellFormedUtf8Only) {
    // Characters are counted, not bytes: the three-byte sign, the space and the four-byte sign
    // make 3 out of 8 bytes. One malformed byte gives nullopt, not the count of what came before
    // it.
    const std::pair<std::string, std::optional<size_t>> cases[] = {
        {"", 0},
        {"Still 1", 7},
        {"caf\xc3\xa9", 4},
        {"\xe2\x82\xac \xf0\x9f\x8e\xa8", 3},       // three and four bytes
        {"\xf4\x8f\xbf\xbf", 1},                    // U+10FFFF, the last there is
        {"caf\xe9", std::nullopt},                  // Latin-1
        {"\xff\xfe", std::nullopt},
        {"\x80", std::nullopt},                     // a continuation byte alone
        {"\xc0\xaf", std::nullopt},                 // an overlong '/'
        {"\xe0\x80\xaf", std::nullopt},             // another
        {"\xed\xa0\x80", std::nullopt},             // a surrogate
        {"\xf4\x90\x80\x80", std::nullopt},         // past U+10FFFF
        {"\xe2\x82", std::nullopt},                 // cut short
        {"\xe2\x82x", std::nullopt},
    };
    for (const auto& [text, characters] : cases) EXPECT_EQ(utf8Characters(text), characters) << escapedText(text);
}

TEST(PlainText, EscapesControlBytesAndBytesThatAreNotUtf8IntoOneLine) {
    // Each bad byte becomes \x and two lower-case digits, so a sequence cut short gives two
    // escapes.
    const std::pair<std::string, std::string> cases[] = {
        {"/pictures/caf\xc3\xa9.png", "/pictures/caf\xc3\xa9.png"},
        {"a\nb\rc\x1b[31m\x7f", "a\\x0ab\\x0dc\\x1b[31m\\x7f"},
        {"tab\tkept", "tab\tkept"},
        {"caf\xe9 \xff\xe2\x82", "caf\\xe9 \\xff\\xe2\\x82"},
        {"nul\0end"s, "nul\\x00end"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(escapedText(text), escaped);
}

}  // namespace
}  // namespace tolvar
