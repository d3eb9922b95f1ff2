/*
 * Both functions walk the control table and ask the segment suite for sliders and checkboxes by
 * table position from 0, while their results count places from 1. readPremiereControls converts
 * whatever type arrives into a number; misplacedControls looks at the raw type instead, and so
 * notices mismatches that the conversion would hide.
 */
#include "host/PremiereParams.h"

#include "controls/ControlTable.h"

namespace tolvar {

namespace {

bool isSlider(const ControlRecord& record) { return record.kind == ControlKind::Slider; }
bool isCheckbox(const ControlRecord& record) { return record.kind == ControlKind::Checkbox; }

// A parameter value as a number, whatever type it came as.
double numberOf(const PrParam& param) {
    // A type not listed gives 0, not the control's default, because the read itself succeeded.
    switch (param.mType) {
        case kPrParamType_Int8: return param.mInt8;
        case kPrParamType_Int16: return param.mInt16;
        case kPrParamType_Int32: return param.mInt32;
        case kPrParamType_Int64: return static_cast<double>(param.mInt64);
        case kPrParamType_Float32: return param.mFloat32;
        case kPrParamType_Float64: return param.mFloat64;
        case kPrParamType_Bool: return param.mBool != 0 ? 1 : 0;
    }
    return 0;
}

}  // namespace

ControlValues readPremiereControls(const PrSDKVideoSegmentSuite& segments, int32_t node, PrTime time) {
    const std::vector<ControlRecord>& table = controlTable();
    ControlValues values;
    for (size_t j = 0; j < table.size(); ++j) {
        const ControlRecord& record = table[j];
        double value = 0;
        if (isSlider(record) || isCheckbox(record)) {
            PrParam param{};
            value = segments.GetParam(node, static_cast<int32_t>(j), time, &param) == suiteError_NoError
                        ? numberOf(param)
                        : record.defaultValue;
            // Applied after the fallback too, so a checkbox is exactly 0 or 1 whatever its source:
            // 0.5 becomes 1.
            if (isCheckbox(record)) value = value != 0 ? 1.0 : 0.0;
        }
        // Position 0 lands in byIndex[1], matching the host's parameter numbering.
        values.byIndex[j + 1] = value;
    }
    return values;
}

MisplacedControls misplacedControls(const PrSDKVideoSegmentSuite& segments, int32_t node) {
    const std::vector<ControlRecord>& table = controlTable();
    MisplacedControls misplaced;
    for (size_t j = 0; j < table.size(); ++j) {
        const ControlRecord& record = table[j];
        if (!isSlider(record) && !isCheckbox(record)) continue;
        PrParam param{};
        const bool read = segments.GetParam(node, static_cast<int32_t>(j), 0, &param) == suiteError_NoError;
        // A slider may come in either float width, a checkbox only as a Bool. A slider sent as
        // Int32 counts as misplaced although numberOf could read it.
        const bool expected = read && (isSlider(record) ? param.mType == kPrParamType_Float32 ||
                                                              param.mType == kPrParamType_Float64
                                                        : param.mType == kPrParamType_Bool);
        if (expected) continue;
        // The count was 0 only for the first mismatch, so later ones raise it without replacing
        // the recorded place and type.
        if (misplaced.count++ == 0) {
            misplaced.firstPlace = static_cast<int>(j) + 1;
            misplaced.firstType = read ? param.mType : 0;
        }
    }
    return misplaced;
}

}  // namespace tolvar
