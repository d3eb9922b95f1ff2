/*
 * Fills one slice per operation from the controls, then derives the tables. The two steps must run
 * in that order, because buildTables works on the wheel and vignette slices that fillSettings has
 * written. lutsCurrent serves a later frame: it answers false as soon as either of the two LUT
 * slices is out of date.
 */
#include "processor/Settings.h"

#include "processor/Tables.h"

namespace tolvar {

bool lutsCurrent(const ProcessorSettings& settings) {
    return inputLutCurrent(settings.inputLut) && lookCurrent(settings.look);
}

void fillSettings(const HostGeometry& geometry, const ControlValues& values, int renderWidth, int renderHeight,
                  ProcessorSettings& s) {
    const double frameScale = frameScaleOf(geometry.downsampleX);
    fillRgbCurves(values, s.rgbCurves);
    fillBasic(values, s.basic);
    fillInputLut(values, s.inputLut);
    fillLook(values, s.look);
    fillLogView(values, s.log);
    fillMidtones(values, s.midtones);
    fillCreative(values, s.creative);
    fillHueCurves(values, s.hueCurves);
    fillWheels(values, s.wheels);
    // The key comes before its correction, which is at work only where the key can take something.
    const bool keyCollapsed = fillKey(values, frameScale, s.key);
    fillHsl(values, s.key, keyCollapsed, s.hsl);
    fillVignette(geometry, values, renderWidth, renderHeight, s.vignette);
    // Sharpen comes last: it learns its use from the creative and HSL slices, which must be filled
    // by now.
    fillSharpen(sharpenUseOf(s.creative), sharpenUseOf(s.hsl), frameScale, s.sharpen);
}

void buildTables(ProcessorSettings& settings) {
    settings.decodeTable = &decodeTable();
    settings.encodeTable = &encodeTable();
    buildWheelTables(settings.wheels);
    buildVignetteTables(settings.vignette);
}

}  // namespace tolvar
