// Built by the compile_* tests with TOLVAR_KEY set: a key the table holds compiles, a misspelt one must not.
#include "controls/ControlDescription.h"

static_assert(tolvar::controlIndex(TOLVAR_KEY) > 0);
