// One frame's processor settings: every control value turned into the flags, numbers, LUT references and
// tables that the pixel steps read, one slice per operation. Nothing after fillSettings looks at a control
// value, and nothing outside an operation reads its slice but the frame plan, which says which slices are at
// work.
#pragma once

#include "processor/Operations.h"
#include "processor/SettingTypes.h"

namespace tolvar {

struct ControlValues;

// Fixed size and large (mostly tables): allocate it on the heap. One slice per operation, in the list's order.
struct ProcessorSettings {
#define TOLVAR_SLICE(name, Settings, ...) Settings name;
    TOLVAR_OPERATIONS(TOLVAR_SLICE)
#undef TOLVAR_SLICE

    // The process-wide transfer tables, attached by buildTables.
    const Table* decodeTable = nullptr;
    const Table* encodeTable = nullptr;
};

// Fills every field but the tables buildTables makes, each slice in the list's order; loads the Input LUT and
// the Look. Never fails.
void fillSettings(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight,
                  ProcessorSettings& settings);

// Attaches the transfer tables and builds the wheel tables and the vignette grid and gain; must follow
// fillSettings before any step reads the settings.
void buildTables(ProcessorSettings& settings);

// Whether the settings still hold the tables the LUT cache hands out now: a LUT file may change on disk while the
// controls do not.
bool lutsCurrent(const ProcessorSettings& settings);

}  // namespace tolvar
