#include "grade/GradeReader.h"

#include "grade/PlainText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cerrno>
#include <cfloat>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvar {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kMaxGradeBytes = 1 << 20;  // a grade is a few hundred lines; anything larger is not one
constexpr size_t kShownBytes = 80;          // of a line quoted in a message

// A line as a message quotes it: control bytes and bytes that are not UTF-8 escaped ("\x1b"), so none
// reaches a terminal or a page, or cuts the text.
std::string shownLine(std::string_view line) {
    std::string shown = escapedText(line.substr(0, kShownBytes));
    if (line.size() > kShownBytes) shown += "...";
    return shown;
}

std::string cannotRead(const std::string& path, int error) {
    return "cannot read the grade file " + path + ": " + std::strerror(error);
}

// Dropping '\r' lets files with CRLF line ends read like the others; one left inside a line still
// counts as a control byte.
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Only `text` is lowered, so `word` must be given in lower case. Lengths are compared too: "o"
// does not match "on".
bool sameWord(std::string_view text, std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The text without the one '+' a number may start with; nothing when that sign is followed by another.
std::optional<std::string_view> withoutPlus(std::string_view text) {
    if (!text.starts_with('+')) return text;
    text.remove_prefix(1);
    if (text.starts_with('-')) return std::nullopt;
    return text;
}

}  // namespace

std::optional<GradeAssignment> splitAssignment(std::string_view text) {
    // The first '=' splits, so "a=b=c" gives the name "a" and the value "b=c". An empty value, as
    // in "a=", is accepted.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    GradeAssignment assignment{std::string(trimmed(text.substr(0, equals))),
                               std::string(trimmed(text.substr(equals + 1))), 0};
    if (assignment.name.empty()) return std::nullopt;
    return assignment;
}

GradeText parseGrade(std::string_view text) {
    GradeText grade;
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    // Looked up over the whole text but used only to word an error: a zero byte inside a comment
    // does not fail a grade whose lines all read.
    const bool binary = text.find('\0') != std::string_view::npos;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // The comment goes before anything else is checked, so a value cannot contain '#', and
        // control bytes after one are ignored. "Tint = 3 # warm" leaves "Tint = 3".
        line = trimmed(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        auto assignment = splitAssignment(line);
        const bool control = std::any_of(line.begin(), line.end(), isControlByte);
        if (!assignment || control) {
            // One bad line discards the assignments read so far, so a caller never gets half a
            // grade.
            grade.assignments.clear();
            grade.errorLine = number;
            const std::string quoted = "\"" + shownLine(line) + "\"";
            grade.error = control || binary ? "not text: " + quoted + ": is this a grade file?"
                                            : quoted + " is not NAME=VALUE";
            return grade;
        }
        assignment->line = number;
        grade.assignments.push_back(std::move(*assignment));
    }
    return grade;
}

std::optional<std::string> readGradeFile(const std::string& path, std::string& why) {
    // Only a regular file, opened without waiting: a pipe or a device could block the reader or never end.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        why = cannotRead(path, errno);
        return std::nullopt;
    }
    struct stat status {};
    std::optional<std::string> text;
    // Asks about the opened descriptor, not the path, so the answer holds for the very file that
    // is read even if the path is replaced meanwhile.
    if (::fstat(descriptor, &status) != 0) {
        why = cannotRead(path, errno);
    } else if (!S_ISREG(status.st_mode)) {
        why = "the grade file " + path + " is not a regular file";
    } else if (static_cast<size_t>(status.st_size) > kMaxGradeBytes) {
        why = "the grade file " + path + " is too large to be a grade";
    } else {
        // One byte more than the limit: a file that has grown fills the extra byte and is caught
        // below instead of being cut to size unnoticed.
        text.emplace(kMaxGradeBytes + 1, '\0');
        size_t got = 0;
        while (got < text->size()) {
            const ssize_t count = ::read(descriptor, text->data() + got, text->size() - got);
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) {
                why = cannotRead(path, errno);
                text.reset();
                break;
            }
            if (count == 0) break;
            got += static_cast<size_t>(count);
        }
        if (text) text->resize(got);
        if (text && got > kMaxGradeBytes) {  // grew since the look above
            why = "the grade file " + path + " is too large to be a grade";
            text.reset();
        }
    }
    ::close(descriptor);
    return text;
}

std::optional<double> gradeNumber(std::string_view given) {
    const auto digits = withoutPlus(given);
    if (!digits) return std::nullopt;
    const std::string_view text = *digits;
    double value = 0;
    const char* const last = text.data() + text.size();
    auto [end, failure] = std::from_chars(text.data(), last, value);
    if (failure == std::errc::result_out_of_range) {
        // Too small for a double ("1e-320"): the nearest value a double holds, as a host's field would take it.
        long double wide = 0;
        const auto [wideEnd, wideFailure] = std::from_chars(text.data(), last, wide);
        if (wideFailure != std::errc() || std::fabs(wide) >= 1) return std::nullopt;
        value = static_cast<double>(wide);
        end = wideEnd;
        failure = wideFailure;
    }
    if (failure != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
    // Every control holds a float: a value beyond one would be infinite there.
    if (std::fabs(value) > FLT_MAX) return std::nullopt;
    return value;
}

bool gradeNumberOutOfRange(std::string_view given) {
    const auto text = withoutPlus(given);
    if (!text || gradeNumber(given)) return false;
    long double wide = 0;
    const char* const last = text->data() + text->size();
    const auto [end, failure] = std::from_chars(text->data(), last, wide);
    return (failure == std::errc::result_out_of_range || (failure == std::errc() && std::isfinite(wide))) &&
           end == last;
}

std::optional<bool> gradeSwitch(std::string_view text) {
    if (text == "1" || sameWord(text, "on")) return true;
    if (text == "0" || sameWord(text, "off")) return false;
    return std::nullopt;
}

std::optional<int> gradeChoice(std::string_view text, int choices) {
    const auto number = gradeNumber(text);
    // "2" and "2.0" both give 2, while "2.5" and "0" give nothing. The range is checked before the
    // cast, so the conversion to int cannot overflow.
    if (!number || *number != std::floor(*number) || *number < 1 || *number > choices) return std::nullopt;
    return static_cast<int>(*number);
}

}  // namespace tolvar
