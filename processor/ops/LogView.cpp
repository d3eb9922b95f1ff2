/*
 * Turns the Log control into a mix and a display table, then blends each pixel with its table
 * reading. fillLogView comes first, since logViewRun relies on the mix and table it leaves. The
 * packed form carries only the mix.
 */
#include "processor/ops/LogView.h"

#include "controls/ControlTable.h"
#include "processor/CardPacking.h"
#include "processor/SettingsSource.h"
#include "processor/StageConstants.h"
#include "processor/ops/ControlReading.h"

namespace tolvar {

namespace {

// The CPU reads the log table over the clamped code value.
Rgb logApply(const LogSettings& s, const Rgb& c) {
    Rgb q;
    for (int ch = 0; ch < 3; ++ch) q[ch] = through(s.logTable.data(), clamp01NaNToZero(c[ch]));
    const float Y = luma3(q);
    for (float& channel : q) channel = Y + (channel - Y) * LOG_SAT;
    return lerp(c, q, s.logMix);
}

}  // namespace

void buildLogTable(LogSettings& s) {
    for (int i = 0; i < kTableN; ++i) {
        const float v = static_cast<float>(i) / kTableN;
        const float light = LOG_GREY_LIGHT * (std::pow(10.0f, (v - LOG_GRAY) / LOG_RANGE) - LOG_FLOOR) / LOG_SPAN;
        // Light at or below 0 is stored as black; pow of a negative base with a fractional
        // exponent would give NaN.
        if (light <= 0) {
            s.logTable[i] = 0;
            continue;
        }
        const float t = std::pow(light, LOG_SHOW_G);
        s.logTable[i] = std::min(1.0f, LOG_SHOW_A * t / (t + LOG_SHOW_B));
    }
    s.logTable[kTableN] = 1;
}

void fillLogView(const SettingsSource& source, LogSettings& s) {
    const ControlValues& values = source.values;
    // Cleared first, so the early return leaves the step off and an old table unread.
    s.logMix = 0;
    if (!checked(values, slot::BasicOn)) return;
    const double log = percent(values, slot::Log);
    // The comparison also turns NaN into 0, and 1.5 is held to 1.
    s.logMix = log > 0 ? static_cast<float>(std::min(log, 1.0)) : 0.0f;
    if (s.logMix > 0) buildLogTable(s);
}

void logViewRun(const LogSettings& s, Rgb* c, int count) {
    for (int i = 0; i < count; ++i) c[i] = logApply(s, c[i]);
}

void packLogView(const LogSettings& s, PackedFrame& packed) { packed.gp.logMix = s.logMix; }

}  // namespace tolvar
