// What a new value of the "Key Mask" popup or a press of "Key Reset" writes into other controls. The host's
// change handling calls it for a user's change; every path that sets these controls from outside (the
// tool's --set and grade files through the module, the frei0r filter's grade files and parameters) goes
// through it too, so the popup always drives the hidden "Key Mask Mode".
#pragma once

#include "controls/ControlEditing.h"

namespace tolvar {

// "Key Mask": "Key Mask Mode" becomes the choice less 1, within 0..2. "Key Reset": each key channel on,
// from 0.5 to 0.5 with no softness, and no key preset selected. Any other index: nothing.
void applySupervisedChange(ParamList params, int index);

}  // namespace tolvar
