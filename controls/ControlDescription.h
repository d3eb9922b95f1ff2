// The control table as the compiler sees it: every record in order, built at compile time from the family
// rules. controlTable() is made from it, the count of controls, slots and fixed host indices are computed from
// it, and a key it does not hold stops the build (controlIndex).
#pragma once

#include "controls/ControlKinds.h"
#include "controls/FixedKey.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tolvar {

// Builds a constant table of controls by running one description twice at compile time.
// describeControls feeds records to a Builder: the first run has no room and only yields
// kControlCount, the second fills an array of that size. Both runs must add the same records, so
// the description may not depend on which Builder it gets. A record's position decides its host
// index, while hostId is given by hand and does not follow the order. describedIndexOf searches
// the finished table by key, and controlIndex turns a failed search into a build error.
struct ControlEntry {
    ControlKind kind = ControlKind::GroupEnd;
    // Stays empty for group ends, which is why describedIndexOf passes over that kind.
    FixedKey name{};
    double minimum = 0;
    double maximum = 0;
    double defaultValue = 0;
    int32_t precision = 0;
    int32_t hostId = 0;
    bool hidden = false;
    // When set, displayName replaces the key in the panel even if it is empty, as it is for
    // captioned checkboxes, popups and buttons.
    bool useDisplayName = false;
    // A view that owns no text: whatever it points to must outlive the table, as string literals
    // and constant arrays do. The same goes for label.
    std::string_view displayName{};
    std::string_view label{};
    CustomKind customKind = CustomKind::None;
};

namespace description {

// Indexed by the curve number j of addHueCurveBlock, so the order must be that of kHueCurveWords.
inline constexpr std::array<std::string_view, kHueCurveCount> kHueSelectorCaptions = {
    "Hue (vs Sat) Selector", "Hue (vs Hue) Selector", "Hue (vs Luma) Selector", "Luma (vs Sat) Selector",
    "Sat (vs Sat) Selector"};

// No space is put between the parts, so rest brings its own, as in " Points".
constexpr FixedKey keyOf(std::string_view word, std::string_view rest) { return FixedKey(word).append(rest); }
// Puts the spaces in itself: side "In" and point 3 give the word followed by " In 3". Points count
// from 1 in the keys.
constexpr FixedKey pointKey(std::string_view word, std::string_view side, int point) {
    return FixedKey(word).append(" ").append(side).append(" ").appendNumber(point);
}

// Takes the records in order: into the given room, or, with none, only counting them.
class Builder {
public:
    constexpr Builder() = default;
    constexpr explicit Builder(ControlEntry* room) : room_(room) {}

    constexpr void groupStart(FixedKey key, int32_t id, bool hidden = false) {
        // Designated initialisers must follow the order of ControlEntry's fields; those left out
        // keep the defaults declared there.
        add({.kind = ControlKind::GroupStart, .name = key, .hostId = id, .hidden = hidden});
    }
    constexpr void groupEnd(int32_t id, bool hidden = false) {
        add({.kind = ControlKind::GroupEnd, .hostId = id, .hidden = hidden});
    }
    constexpr void slider(FixedKey key, double lo, double hi, double dflt, int32_t precision, int32_t id,
                          bool hidden = false) {
        add({.kind = ControlKind::Slider, .name = key, .minimum = lo, .maximum = hi, .defaultValue = dflt,
             .precision = precision, .hostId = id, .hidden = hidden});
    }
    // A slider the panel shows under another name.
    constexpr void slider(FixedKey key, std::string_view shown, double lo, double hi, double dflt,
                          int32_t precision, int32_t id) {
        // Several controls may show one name, but their keys must differ because a search stops at
        // the first match. "Basic Saturation", "Creative Saturation" and "HSL Saturation" all show
        // "Saturation".
        add({.kind = ControlKind::Slider, .name = key, .minimum = lo, .maximum = hi, .defaultValue = dflt,
             .precision = precision, .hostId = id, .useDisplayName = true, .displayName = shown});
    }
    // Checkboxes with a caption show an empty name beside it; the others show their key.
    constexpr void activeBox(FixedKey key, bool on, int32_t id, std::string_view label = "Active") {
        add({.kind = ControlKind::Checkbox, .name = key, .maximum = 1, .defaultValue = on ? 1.0 : 0.0,
             .hostId = id, .useDisplayName = true, .label = label});
    }
    constexpr void checkbox(FixedKey key, bool on, int32_t id, bool hidden) {
        add({.kind = ControlKind::Checkbox, .name = key, .maximum = 1, .defaultValue = on ? 1.0 : 0.0,
             .hostId = id, .hidden = hidden});
    }
    constexpr void custom(FixedKey key, CustomKind kind, int32_t id) {
        add({.kind = ControlKind::CustomControl, .name = key, .hostId = id, .useDisplayName = true,
             .customKind = kind});
    }
    constexpr void color(FixedKey key, std::string_view shown, int32_t id, bool hidden = false) {
        add({.kind = ControlKind::ColorPicker, .name = key, .hostId = id, .hidden = hidden, .useDisplayName = true,
             .displayName = shown});
    }
    constexpr void popup(FixedKey key, std::string_view choices, int32_t id) {
        // Choices are separated by "|" and numbered from 1, so the default of 1 is the first one.
        add({.kind = ControlKind::Popup, .name = key, .minimum = 1, .defaultValue = 1, .hostId = id,
             .useDisplayName = true, .label = choices});
    }
    constexpr void button(FixedKey key, std::string_view caption, int32_t id) {
        add({.kind = ControlKind::Button, .name = key, .hostId = id, .useDisplayName = true, .label = caption});
    }

    constexpr int count() const { return count_; }

private:
    constexpr void add(const ControlEntry& entry) {
        // There is no bounds test here: the room must hold as many records as a counting run
        // reports. At compile time a write past its end stops the build.
        if (room_ != nullptr) room_[count_] = entry;
        // Counts group starts and ends too, since they take a position in the table like any other
        // record.
        ++count_;
    }
    ControlEntry* room_ = nullptr;
    int count_ = 0;
};

// Each curve owns a block of a hundred ids. For c = 0 the group is 100, the point count 101, the
// points 110 to 141 with In even and Out odd, and the group end 199. These records come first in
// the table, so changing their number shifts the host index of every later control.
constexpr void addRgbCurveStorage(Builder& t) {
    for (int c = 0; c < kRgbCurveCount; ++c) {
        const int base = 100 * (c + 1);
        const std::string_view word = kRgbCurveWords[c];
        t.groupStart(keyOf(word, " Curve"), base, true);
        t.slider(keyOf(word, " Points"), 2, 16, 2, 0, base + 1, true);
        for (int k = 1; k <= kCurvePointMax; ++k) {
            // Point 1 rests at (0, 0) and the rest at (1, 1). With the default count of 2 this is
            // the straight line that leaves values unchanged, and the spare points hold the same 1
            // that writeRgbCurvePoints stores in unused places.
            const double dflt = k == 1 ? 0.0 : 1.0;
            t.slider(pointKey(word, "In", k), 0, 1, dflt, 4, base + 8 + 2 * k, true);
            t.slider(pointKey(word, "Out", k), 0, 1, dflt, 4, base + 9 + 2 * k, true);
        }
        t.groupEnd(base + 99, true);
    }
}

// Ids come from three runs: 1301 + 100 * j for the stored values, 2220 + j for the curve control
// and 2246 + j for the selector. For j = 2 these are 1501, 2222 and 2248, with the first point at
// 1510 and 1511. A sixth curve would collide with 1801 and 2225, which are in use below.
constexpr void addHueCurveBlock(Builder& t, int j) {
    const std::string_view word = kHueCurveWords[j];
    t.activeBox(keyOf(word, " On"), true, 1301 + 100 * j);
    // Works only while the hue curve members of CustomKind are consecutive and in the order of
    // kHueCurveWords.
    t.custom(keyOf(word, " Curve"), static_cast<CustomKind>(static_cast<int>(CustomKind::HueVsSatCurve) + j),
             2220 + j);
    t.color(keyOf(word, " Selector"), kHueSelectorCaptions[j], 2246 + j, j == 0);
    // A hue curve may have no points at all, unlike an RGB curve, which starts from two.
    t.slider(keyOf(word, " Points"), 0, 16, 0, 0, 1302 + 100 * j, true);
    for (int k = 1; k <= kCurvePointMax; ++k) {
        t.slider(pointKey(word, "In", k), 0, 1, 0, 4, 1308 + 100 * j + 2 * k, true);
        // In 0 and Out 0.5 are also what writeHueCurvePoints puts into unused points, so a cleared
        // curve equals a new one.
        t.slider(pointKey(word, "Out", k), 0, 1, 0.5, 4, 1309 + 100 * j + 2 * k, true);
    }
}

// The nine wheel values, by range and then by axis; prefix "" or "HSL ".
constexpr void addWheelValues(Builder& t, std::string_view prefix, int firstId, bool hidden) {
    // The factor 3 is the number of axes, so ids stay distinct only with three of them. From 1802,
    // range 2 and axis 1 give 1802 + 6 + 1 = 1809.
    for (int r = 0; r < kWheelRangeCount; ++r)
        for (int a = 0; a < static_cast<int>(kWheelAxes.size()); ++a)
            t.slider(FixedKey(prefix).append(kWheelRanges[r]).append(" Wheel ").append(kWheelAxes[a]), -1, 1, 0, 3,
                     firstId + 3 * r + a, hidden);
}

// The order of calls is the order of host indices, so inserting, moving or removing a record
// renumbers all that follow. Groups nest by order alone, and nothing here checks that each start
// has its end.
constexpr void describeControls(Builder& t) {
    addRgbCurveStorage(t);

    t.groupStart("Basic Correction", 1000);
    t.activeBox("Basic On", true, 1001);
    t.groupStart("Color", 2207);
    t.slider("Temperature", -100, 100, 0, 1, 1002);
    t.slider("Tint", -100, 100, 0, 1, 1003);
    t.slider("Basic Saturation", "Saturation", 0, 200, 100, 1, 1004);
    t.groupEnd(2208);
    t.groupStart("Light", 2209);
    t.slider("Exposure", -5, 5, 0, 1, 1005);
    t.slider("Contrast", -100, 100, 0, 1, 1006);
    t.slider("Highlights", -100, 100, 0, 1, 1007);
    // Its id is outside the run of its neighbours, 1007 and 1008: place and id are independent, so
    // a control can be put anywhere with an unused id.
    t.slider("Midtones", -100, 100, 0, 1, 2106);
    t.slider("Shadows", -100, 100, 0, 1, 1008);
    t.slider("Whites", -100, 100, 0, 1, 1009);
    t.slider("Blacks", -100, 100, 0, 1, 1010);
    t.groupEnd(2210);
    t.groupEnd(1099);

    t.groupStart("Creative", 1100);
    t.activeBox("Creative On", true, 1101);
    t.slider("Intensity", 0, 200, 100, 1, 1102);
    t.groupStart("Adjustments", 2211);
    t.slider("Faded Film", 0, 100, 0, 1, 1103);
    t.slider("Sharpen", -100, 100, 0, 1, 1104);
    t.slider("Vibrance", -100, 100, 0, 1, 1105);
    t.slider("Creative Saturation", "Saturation", 0, 200, 100, 1, 1106);
    t.custom("Tint Wheels", CustomKind::TintWheels, 2212);
    t.slider("Tint Balance", -100, 100, 0, 1, 1111);
    t.groupStart("Tint Values", 2213);
    t.slider("Shadow Tint X", -1, 1, 0, 3, 1107);
    t.slider("Shadow Tint Y", -1, 1, 0, 3, 1108);
    t.slider("Highlight Tint X", -1, 1, 0, 3, 1109);
    t.slider("Highlight Tint Y", -1, 1, 0, 3, 1110);
    t.groupEnd(2214);
    // Closes "Adjustments", opened with 2211, because the inner "Tint Values" ended one line
    // earlier. The pairing follows from nesting, not from the ids.
    t.groupEnd(2215);
    t.groupEnd(1199);

    t.groupStart("Curves", 1200);
    t.activeBox("Curves On", true, 1201);
    t.groupStart("RGB Curves", 2216);
    t.activeBox("RGB Curves On", true, 1202);
    t.custom("RGB Curve", CustomKind::RgbCurve, 2217);
    t.groupEnd(2218);
    t.groupStart("Hue Saturation Curves", 2219);
    for (int j = 0; j < kHueCurveCount; ++j) addHueCurveBlock(t, j);
    t.groupEnd(2225);
    t.groupEnd(1299);

    t.groupStart("Color Wheels & Match", 1800);
    t.activeBox("Wheels On", true, 1801);
    t.custom("Color Wheels", CustomKind::ColorWheels, 2226);
    t.checkbox("Wheel Values", false, 2227, true);
    // Takes ids 1802 to 1810. These values sit between two hidden checkboxes and not in a group of
    // their own.
    addWheelValues(t, "", 1802, true);
    t.checkbox("Wheel Values End", false, 2228, true);
    t.groupEnd(1899);

    t.groupStart("HSL Secondary", 1900);
    t.activeBox("HSL On", true, 1901);
    t.groupStart("Key", 2229);
    t.color("Key Set Color", "Set color", 2241);
    t.color("Key Add Color", "Add color", 2242);
    t.color("Key Remove Color", "Remove color", 2243);
    t.custom("HSL Key", CustomKind::HslKey, 2230);
    t.activeBox("Key Show Mask", false, 1919, "Show Mask");
    t.slider("Key Mask Mode", 0, 2, 0, 0, 1920, true);
    t.popup("Key Mask", "Color/Gray|Color/Black|White/Black", 2244);
    t.activeBox("Key Invert", false, 1921, "Invert Mask");
    t.button("Key Reset", "Reset", 2245);
    t.groupStart("Key Values", 2231);
    // Five ids per channel: 1902 to 1906, 1907 to 1911 and 1912 to 1916. The next id, 1917,
    // belongs to "Key Denoise", so neither a sixth value nor a fourth channel fits this scheme.
    for (int c = 0; c < kKeyChannelCount; ++c) {
        const FixedKey prefix = FixedKey("Key ").append(kKeyChannels[c]).append(" ");
        const int id = 1902 + 5 * c;
        t.checkbox(FixedKey(prefix).append("On"), true, id, false);
        // Equal ends and zero softness make a range of no width, which KeyRange::empty reports as
        // empty. The channel is nevertheless on by default.
        t.slider(FixedKey(prefix).append("Low"), 0, 1, 0.5, 3, id + 1);
        t.slider(FixedKey(prefix).append("High"), 0, 1, 0.5, 3, id + 2);
        t.slider(FixedKey(prefix).append("Low Soft"), 0, 1, 0, 3, id + 3);
        t.slider(FixedKey(prefix).append("High Soft"), 0, 1, 0, 3, id + 4);
    }
    t.groupEnd(2232);
    t.groupEnd(2233);
    t.groupStart("Refine", 2234);
    t.slider("Key Denoise", "Denoise", 0, 100, 0, 1, 1917);
    t.slider("Key Blur", "Blur", 0, 30, 0, 1, 1918);
    t.groupEnd(2235);
    t.groupStart("Correction", 2236);
    t.custom("HSL Wheels", CustomKind::HslWheels, 2237);
    t.slider("HSL Temperature", "Temperature", -100, 100, 0, 1, 1925);
    t.slider("HSL Tint", "Tint", -100, 100, 0, 1, 1926);
    t.slider("HSL Contrast", "Contrast", -100, 100, 0, 1, 1927);
    t.slider("HSL Sharpen", "Sharpen", -100, 100, 0, 1, 1928);
    t.slider("HSL Saturation", "Saturation", 0, 200, 100, 1, 1929);
    t.groupStart("Correction Values", 2238);
    t.slider("HSL Wheel X", -1, 1, 0, 3, 1922);
    t.slider("HSL Wheel Y", -1, 1, 0, 3, 1923);
    t.slider("HSL Wheel Level", -1, 1, 0, 3, 1924);
    t.activeBox("HSL Three Wheels", false, 1930, "Three Wheels");
    addWheelValues(t, "HSL ", 1931, false);
    t.groupEnd(2239);
    t.groupEnd(2240);
    t.groupEnd(1999);

    t.groupStart("Vignette", 2000);
    t.activeBox("Vignette On", true, 2001);
    t.slider("Vignette Amount", "Amount", -5, 5, 0, 2, 2002);
    t.slider("Vignette Midpoint", "Midpoint", 0, 100, 50, 1, 2003);
    t.slider("Vignette Roundness", "Roundness", -100, 100, 0, 1, 2004);
    t.slider("Vignette Feather", "Feather", 0, 100, 50, 1, 2005);
    t.groupEnd(2099);

    // From here on the controls are hidden and lie outside every group.
    t.slider("Snapshot", 0, 1000000000, 0, 0, 2101, true);
    t.slider("Input LUT", 0, 1000000000, 0, 0, 2102, true);
    t.slider("Look", 0, 1000000000, 0, 0, 2103, true);
    t.checkbox("Effect On", true, 2104, true);
    t.slider("Log", 0, 100, 0, 1, 2105, true);
}

// Runs the whole description with no room, so the count cannot drift from the records.
constexpr int countControls() {
    Builder counter;
    describeControls(counter);
    return counter.count();
}

}  // namespace description

// Every control of the description, counted by the compiler.
inline constexpr int kControlCount = description::countControls();

using ControlDescription = std::array<ControlEntry, kControlCount>;

// Filled once by the compiler. The array begins as default entries, and the second run overwrites
// each of them because its size came from the same description.
inline constexpr ControlDescription kControlDescription = [] {
    ControlDescription entries{};
    description::Builder builder(entries.data());
    description::describeControls(builder);
    return entries;
}();

// Host index of the control with this key, or -1: usable at compile time and at run time.
constexpr int32_t describedIndexOf(std::string_view key) {
    // Host indices start at 1, so position 0 is index 1 and the last record has index
    // kControlCount.
    for (int position = 0; position < kControlCount; ++position) {
        const ControlEntry& entry = kControlDescription[position];
        // The length first: most keys differ in it, and the compiler runs this loop for every key it checks.
        if (entry.name.size() == key.size() && entry.kind != ControlKind::GroupEnd && entry.name.view() == key)
            return position + 1;
    }
    return -1;
}

// Host index of a control whose key is a constant; a key the table does not hold does not compile.
consteval int32_t controlIndex(std::string_view key) {
    const int32_t index = describedIndexOf(key);
    // Reaching a throw during constant evaluation is an error, which is how a mistyped key stops
    // the build.
    if (index < 1) throw "no control has this key";
    return index;
}

}  // namespace tolvar
