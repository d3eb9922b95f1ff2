/*
 * Hands out a control's key as a C string that the long-lived control table owns.
 */
#include "controls/ControlKey.h"

#include "controls/ControlTable.h"

namespace tolvar {

const char* controlKeyAt(int position) {
    const auto& table = controlTable();
    if (position < 0 || position >= static_cast<int>(table.size())) return nullptr;
    return table[position].name.c_str();
}

}  // namespace tolvar
