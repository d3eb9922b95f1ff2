// The grade as a file tolvar render, the frei0r filter and the hosts read.
#include "webgrade/Session.h"
#include "webgrade/ParamValues.h"

#include "grade/PlainText.h"

namespace webgrade {

std::string Session::gradeText(const std::string& title) {
    const std::lock_guard lock(mutex_);
    // The title (a picture's path) stays one comment line whatever bytes it holds.
    std::string text = "# " + tolvar::escapedText(title) + ": the controls that differ from their defaults\n";
    const auto& keys = host_.keys();
    for (size_t index = 1; index < host_.params().size(); ++index) {
        const PF_ParamDef& def = host_.params()[index];
        if (holdsNumber(def) && numberOf(def) != defaultOf(def))
            text += keys[index - 1] + "=" + exact(numberOf(def)) + "\n";
    }
    return text;
}

}  // namespace webgrade
