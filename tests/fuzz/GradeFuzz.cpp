// libFuzzer target: grade files. A grade or the first line at fault, with a message that holds no control
// byte; every value rule gives a finite number a float holds, or nothing.
#include "grade/GradeReader.h"
#include "tests/fuzz/FuzzInput.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

bool plainText(const std::string& text) {
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tolvar::GradeText grade = tolvar::parseGrade(fuzz::textOf(data, size));
    if (!grade.ok()) fuzz::require(grade.assignments.empty() && !grade.error.empty() && plainText(grade.error));
    for (const auto& a : grade.assignments) {
        fuzz::require(!a.name.empty() && a.line > 0 && plainText(a.name) && plainText(a.value));
        if (const auto number = tolvar::gradeNumber(a.value))
            fuzz::require(std::isfinite(*number) && std::fabs(*number) <= FLT_MAX);
        tolvar::gradeSwitch(a.value);
        if (const auto choice = tolvar::gradeChoice(a.value, 3)) fuzz::require(*choice >= 1 && *choice <= 3);
    }
    return 0;
}
