#include "controls/ControlLookup.h"

#include "controls/ControlTable.h"

#include <cstdio>

namespace tolvar {

int32_t findControl(std::string_view key) {
    const auto& table = controlTable();
    for (size_t position = 0; position < table.size(); ++position) {
        const ControlRecord& record = table[position];
        if (record.kind != ControlKind::GroupEnd && record.name == key) return static_cast<int32_t>(position + 1);
    }
    std::fprintf(stderr, "Tolvar Color: no control has the key \"%.*s\"\n", static_cast<int>(key.size()),
                 key.data());
    return -1;
}

namespace {

constexpr const char* kFixedSlotKeys[] = {
    "Basic On", "Temperature", "Tint", "Basic Saturation", "Exposure", "Contrast", "Highlights", "Shadows",
    "Whites", "Blacks", "Creative On", "Intensity", "Faded Film", "Sharpen", "Vibrance", "Creative Saturation",
    "Shadow Tint X", "Shadow Tint Y", "Highlight Tint X", "Highlight Tint Y", "Tint Balance", "Curves On",
    "RGB Curves On"};
static_assert(std::size(kFixedSlotKeys) == slot::HueCurveOn);

constexpr const char* kTailSlotKeys[] = {
    "Wheels On",
    "Shadows Wheel X", "Midtones Wheel X", "Highlights Wheel X",
    "Shadows Wheel Y", "Midtones Wheel Y", "Highlights Wheel Y",
    "Shadows Wheel Level", "Midtones Wheel Level", "Highlights Wheel Level",
    "HSL On", "Key H On", "Key S On", "Key L On", "Key H Low", "Key S Low", "Key L Low",
    "Key H High", "Key S High", "Key L High", "Key H Low Soft", "Key S Low Soft", "Key L Low Soft",
    "Key H High Soft", "Key S High Soft", "Key L High Soft", "Key Denoise", "Key Blur", "Key Show Mask",
    "Key Mask Mode", "Key Invert", "HSL Wheel X", "HSL Wheel Y", "HSL Wheel Level", "HSL Temperature",
    "HSL Tint", "HSL Contrast", "HSL Sharpen", "HSL Saturation", "HSL Three Wheels",
    "HSL Shadows Wheel X", "HSL Midtones Wheel X", "HSL Highlights Wheel X",
    "HSL Shadows Wheel Y", "HSL Midtones Wheel Y", "HSL Highlights Wheel Y",
    "HSL Shadows Wheel Level", "HSL Midtones Wheel Level", "HSL Highlights Wheel Level",
    "Vignette On", "Vignette Amount", "Vignette Midpoint", "Vignette Roundness", "Vignette Feather",
    "Snapshot", "Input LUT", "Look", "Effect On", "Log", "Midtones"};
static_assert(slot::WheelsOn + std::size(kTailSlotKeys) == slot::Count);

}  // namespace

std::string slotKey(int slotNumber) {
    char text[64];
    if (slotNumber < 0 || slotNumber >= slot::Count) return {};
    if (slotNumber < slot::HueCurveOn) return kFixedSlotKeys[slotNumber];
    if (slotNumber < slot::HueCurvePoints)
        return std::string(kHueCurveWords[slotNumber - slot::HueCurveOn]) + " On";
    if (slotNumber < slot::HueCurveIn)
        return std::string(kHueCurveWords[slotNumber - slot::HueCurvePoints]) + " Points";
    if (slotNumber < slot::WheelsOn) {
        const bool out = slotNumber >= slot::HueCurveOut;
        const int n = slotNumber - (out ? slot::HueCurveOut : slot::HueCurveIn);
        std::snprintf(text, sizeof text, out ? "%s Out %d" : "%s In %d", kHueCurveWords[n / 16], n % 16 + 1);
        return text;
    }
    return kTailSlotKeys[slotNumber - slot::WheelsOn];
}

const ControlIndexTable& controlIndexTable() {
    static const ControlIndexTable table = [] {
        ControlIndexTable filled{};
        for (int s = 0; s < slot::Count; ++s) filled[s] = findControl(slotKey(s));
        return filled;
    }();
    return table;
}

const std::map<std::string, int32_t, std::less<>>& liveNameIndex() {
    static const std::map<std::string, int32_t, std::less<>> index = [] {
        std::map<std::string, int32_t, std::less<>> filled;
        const auto& table = controlTable();
        for (size_t position = 0; position < table.size(); ++position) {
            const ControlRecord& record = table[position];
            const bool holdsNumber = record.kind == ControlKind::Slider || record.kind == ControlKind::Checkbox;
            if (holdsNumber && record.name != "Snapshot")
                filled.emplace(record.name, static_cast<int32_t>(position + 1));
        }
        return filled;
    }();
    return index;
}

}  // namespace tolvar
