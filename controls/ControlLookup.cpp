/*
 * Searches the control table at run time, by a scan for one key or through a map built once, and
 * answers with host indexes, which are table positions plus 1. While compiling, it also compares
 * the key found at each index the slot families compute with the key spelled from the family's
 * words, so reordering the description cannot silently shift a family onto other controls.
 */
#include "controls/ControlLookup.h"

#include "controls/ControlDescription.h"

#include <cstdio>
#include <utility>

namespace tolvar {

int32_t findControl(std::string_view key) {
    const auto& table = controlTable();
    for (size_t position = 0; position < table.size(); ++position) {
        const ControlRecord& record = table[position];
        // Group ends are skipped because their name is empty and would match an empty key. The
        // first match wins, and position 0 gives host index 1.
        if (record.kind != ControlKind::GroupEnd && record.name == key) return static_cast<int32_t>(position + 1);
    }
    // The view need not end in a zero byte, so the precision bounds how much is printed.
    std::fprintf(stderr, "Tolvar Color: no control has the key \"%.*s\"\n", static_cast<int>(key.size()),
                 key.data());
    return -1;
}

namespace {

// The families that code addresses by arithmetic (a range, channel, curve or point from the first member)
// reach the controls that arithmetic means.
constexpr bool familiesMatchTheirKeys() {
    const auto keyAt = [](int hostIndex) { return kControlDescription[hostIndex - 1].name.view(); };
    for (int curve = 0; curve < kHueCurveCount; ++curve) {
        const std::string_view word = kHueCurveWords[curve];
        if (keyAt(slot::hueCurveOn(curve)) != description::keyOf(word, " On").view()) return false;
        if (keyAt(slot::hueCurvePoints(curve)) != description::keyOf(word, " Points").view()) return false;
        for (int i = 0; i < kCurvePointMax; ++i) {
            // Slots count points from 0 and keys from 1: index 11 of the first curve must land on
            // "Hue vs Sat In 12".
            if (keyAt(slot::hueCurveIn(curve, i)) != description::pointKey(word, "In", i + 1).view()) return false;
            if (keyAt(slot::hueCurveOut(curve, i)) != description::pointKey(word, "Out", i + 1).view())
                return false;
        }
    }
    const std::pair<slot::WheelSet, std::string_view> wheelSets[] = {{slot::Wheels, ""},
                                                                     {slot::HslRangeWheels, "HSL "}};
    for (const auto& [wheels, prefix] : wheelSets) {
        for (int r = 0; r < kWheelRangeCount; ++r) {
            const int members[] = {wheels.x(r), wheels.y(r), wheels.level(r)};
            const FixedKey stem = FixedKey(prefix).append(kWheelRanges[r]).append(" Wheel ");
            // append changes a key in place, so each axis extends its own copy of the stem: "HSL
            // Midtones Wheel " becomes "HSL Midtones Wheel Level".
            for (int axis = 0; axis < static_cast<int>(kWheelAxes.size()); ++axis)
                if (keyAt(members[axis]) != FixedKey(stem).append(kWheelAxes[axis]).view()) return false;
        }
    }
    for (int channel = 0; channel < kKeyChannelCount; ++channel) {
        const int members[] = {slot::keyOn(channel), slot::keyLow(channel), slot::keyHigh(channel),
                               slot::keyLowSoft(channel), slot::keyHighSoft(channel)};
        for (int part = 0; part < static_cast<int>(kKeyRangeParts.size()); ++part)
            if (keyAt(members[part]) !=
                FixedKey("Key ").append(kKeyChannels[channel]).append(" ").append(kKeyRangeParts[part]).view())
                return false;
    }
    return true;
}
// An index outside the description stops the build too, as constant evaluation rejects the read.
static_assert(familiesMatchTheirKeys());

}  // namespace

const std::map<std::string, int32_t, std::less<>>& liveNameIndex() {
    // The first call fills the map, concurrent first calls wait for it, and the returned reference
    // stays valid until the process exits.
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
