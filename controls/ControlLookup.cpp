/*
 * Resolves control keys to host indices, which are table positions plus one. findControl searches
 * the table at run time, kControlIndices holds the answer for each slot as a compile-time
 * constant, and liveNameIndex builds a map on its first call. The compile-time checks tie the slot
 * arithmetic to the key lists, so a slot plus an offset reaches the intended control.
 */
#include "controls/ControlLookup.h"

#include "controls/ControlDescription.h"

#include <cstdio>

namespace tolvar {

int32_t findControl(std::string_view key) {
    const auto& table = controlTable();
    for (size_t position = 0; position < table.size(); ++position) {
        const ControlRecord& record = table[position];
        // Group ends occupy positions and so count towards the index, but are never returned.
        if (record.kind != ControlKind::GroupEnd && record.name == key) return static_cast<int32_t>(position + 1);
    }
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "Tolvar Color: no control has the key \"%.*s\"\n", static_cast<int>(key.size()),
                 key.data());
    return -1;
}

namespace {

// Every slot's host index, found in the control table by the compiler: a slot key the table does not hold
// stops the build here.
constexpr ControlIndexTable kControlIndices = [] {
    ControlIndexTable indices{};
    for (int s = 0; s < slot::Count; ++s) {
        indices[s] = describedIndexOf(kSlotKeys[s].view());
        // A throw reached during constant evaluation is a compile error, so it cannot happen in
        // the host.
        if (indices[s] < 1) throw "a slot key names no control";
    }
    return indices;
}();

// The families that code addresses by arithmetic (slot + range, channel, curve or point) hold the keys that
// arithmetic means.
constexpr bool familiesMatchTheirKeys() {
    using slotlist::keyOf;
    for (int curve = 0; curve < kHueCurveCount; ++curve) {
        const std::string_view word = kHueCurveWords[curve];
        if (kSlotKeys[slot::hueCurveOn(curve)].view() != keyOf(word, " On").view()) return false;
        if (kSlotKeys[slot::hueCurvePoints(curve)].view() != keyOf(word, " Points").view()) return false;
        for (int i = 0; i < kCurvePointMax; ++i) {
            // Slot points count from 0 and keys from 1: curve 1, index 2 is HueCurveIn + 16 + 2
            // and must hold the key ending in "In 3".
            if (kSlotKeys[slot::hueCurveIn(curve, i)].view() != keyOf(word, " In ").appendNumber(i + 1).view())
                return false;
            if (kSlotKeys[slot::hueCurveOut(curve, i)].view() != keyOf(word, " Out ").appendNumber(i + 1).view())
                return false;
        }
    }
    // Each pair is a family's first slot and its place in kWheelAxes; adding the range to that
    // slot must step through kWheelRanges.
    const int wheelFamilies[][2] = {{slot::WheelX, 0}, {slot::WheelY, 1}, {slot::WheelLevel, 2}};
    const int hslWheelFamilies[][2] = {{slot::HslRangeWheelX, 0}, {slot::HslRangeWheelY, 1}, {slot::HslRangeWheelLevel, 2}};
    for (int r = 0; r < kWheelRangeCount; ++r) {
        for (const auto& [first, axis] : wheelFamilies)
            if (kSlotKeys[first + r].view() != keyOf(kWheelRanges[r], " Wheel ", kWheelAxes[axis]).view()) return false;
        for (const auto& [first, axis] : hslWheelFamilies)
            if (kSlotKeys[first + r].view() != keyOf("HSL ", kWheelRanges[r], " Wheel ").append(kWheelAxes[axis]).view())
                return false;
    }
    // Must stay in the order of kKeyRangeParts, because part indexes both lists.
    const int keyFamilies[] = {slot::KeyOn, slot::KeyLow, slot::KeyHigh, slot::KeyLowSoft, slot::KeyHighSoft};
    for (int part = 0; part < static_cast<int>(std::size(keyFamilies)); ++part)
        for (int channel = 0; channel < kKeyChannelCount; ++channel)
            if (kSlotKeys[keyFamilies[part] + channel].view() !=
                keyOf("Key ", kKeyChannels[channel], " ").append(kKeyRangeParts[part]).view())
                return false;
    return true;
}
static_assert(familiesMatchTheirKeys());

}  // namespace

// Checks its argument, unlike direct indexing of the slot arrays, and gives an empty string
// outside the slots.
std::string slotKey(int slotNumber) {
    if (slotNumber < 0 || slotNumber >= slot::Count) return {};
    return std::string(kSlotKeys[slotNumber].view());
}

const ControlIndexTable& controlIndexTable() { return kControlIndices; }

const std::map<std::string, int32_t, std::less<>>& liveNameIndex() {
    static const std::map<std::string, int32_t, std::less<>> index = [] {
        std::map<std::string, int32_t, std::less<>> filled;
        const auto& table = controlTable();
        for (size_t position = 0; position < table.size(); ++position) {
            const ControlRecord& record = table[position];
            const bool holdsNumber = record.kind == ControlKind::Slider || record.kind == ControlKind::Checkbox;
            // emplace keeps the first record of a repeated name, the same one findControl would
            // return. Kinds other than sliders and checkboxes are left out.
            if (holdsNumber && record.name != "Snapshot")
                filled.emplace(record.name, static_cast<int32_t>(position + 1));
        }
        return filled;
    }();
    return index;
}

}  // namespace tolvar
