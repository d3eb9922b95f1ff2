// The log view: a log encoding read back through a display curve, then its saturation, mixed in by Log.
#pragma once

#include "processor/PixelFunctions.h"

namespace tolvar {

struct SettingsSource;
struct PackedFrame;

struct LogSettings {
    float logMix = 0;  // 0: off
    Table logTable{};

    bool atWork() const { return logMix > 0; }
};

// Log is part of Basic Correction: off while Basic is off.
void fillLogView(const SettingsSource& source, LogSettings& s);
// The log display curve sampled into the table.
void buildLogTable(LogSettings& s);
void logViewRun(const LogSettings& s, Rgb* c, int count);
void packLogView(const LogSettings& s, PackedFrame& packed);

}  // namespace tolvar
