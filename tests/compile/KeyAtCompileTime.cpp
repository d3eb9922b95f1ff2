// Built by the compile_* tests with TOLVAR_KEY set: a key the table holds compiles, a misspelt one must not.
#include "controls/ControlDescription.h"
#include "controls/ControlLookup.h"

static_assert(tolvar::controlIndex(TOLVAR_KEY) > 0);
static_assert(tolvar::slotOf(TOLVAR_KEY) >= 0);
