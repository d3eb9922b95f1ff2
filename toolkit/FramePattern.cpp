/*
 * Frame ranges and numbered file names are turned from command line text into numbers and back
 * into names. The constructor splits a name once into the text before the field, the field's width
 * and the text after it, and at() only joins these around a padded number. Malformed text throws
 * std::invalid_argument while it is parsed.
 */
#include "toolkit/FramePattern.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace tolvartool {

std::pair<long, long> parseFrames(const std::string& text) {
    long first = 0, last = 0;
    char dash = 0;
    int consumed = 0;
    // %n tells how many characters were read, so trailing text is caught: "12x" matches %ld but
    // reads 2 of 3 characters. It then fails the range form as well, and first = -1 sends it to
    // the shared throw. "7" gives {7, 7}.
    const bool single = std::sscanf(text.c_str(), "%ld%n", &first, &consumed) == 1 &&
                        consumed == static_cast<int>(text.size());
    if (single) last = first;
    else if (std::sscanf(text.c_str(), "%ld%c%ld%n", &first, &dash, &last, &consumed) != 3 || dash != '-' ||
             consumed != static_cast<int>(text.size()))
        first = -1;
    if (first < 0 || last < first)
        throw std::invalid_argument("--frames takes A-B with 0 <= A <= B, or one frame A, not \"" + text + "\"");
    return {first, last};
}

FramePattern::FramePattern(const std::string& text, bool hashes) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (hashes && text[i] == '#') {
            if (field_) throw std::invalid_argument("\"" + text + "\" may hold one frame number field");
            size_t end = text.find_first_not_of('#', i);
            if (end == std::string::npos) end = text.size();
            field_ = true;
            fieldAt_ = i;
            width_ = static_cast<int>(end - i);
            // Stops on the last '#', as the loop's ++i then steps past it: in "a###.png" the run
            // is 1 to 3, the width 3, and reading resumes at 4.
            i = end - 1;
            continue;
        }
        if (text[i] != '%') {
            (field_ ? suffix_ : prefix_) += text[i];
            continue;
        }
        size_t j = i + 1;
        if (j < text.size() && text[j] == '%') {
            (field_ ? suffix_ : prefix_) += '%';
            i = j;
            continue;
        }
        int width = 0;
        // Reading stops once the width reaches 100, which keeps it from overflowing. "%1000d"
        // stops at 100 with a digit left where 'd' must stand, and so throws.
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) && width < 100)
            width = width * 10 + (text[j++] - '0');
        if (j >= text.size() || text[j] != 'd' || field_)
            throw std::invalid_argument("\"" + text +
                                        "\" may hold one frame number field, %d or %0Nd, and no other % field; a percent "
                                        "sign itself is written %%");
        field_ = true;
        fieldAt_ = i;
        width_ = width;
        i = j;
    }
}

std::string FramePattern::at(long frame) const {
    std::string number = std::to_string(frame);
    // The width is a minimum: with width 4, frame 7 becomes "0007" and 12345 stays whole. Width 0,
    // from a plain %d, never pads.
    if (number.size() < static_cast<size_t>(width_)) number.insert(0, width_ - number.size(), '0');
    return prefix_ + (field_ ? number : "") + suffix_;
}

}  // namespace tolvartool
