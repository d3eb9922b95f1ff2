#include "controls/ControlTable.h"

#include <cstdio>

namespace tolvar {

const char* const kHueCurveWords[kHueCurveCount] = {"Hue vs Sat", "Hue vs Hue", "Hue vs Luma", "Luma vs Sat",
                                                    "Sat vs Sat"};

namespace {

constexpr const char* kRgbCurveWords[kRgbCurveCount] = {"Master", "Red", "Green", "Blue"};
constexpr const char* kHueSelectorCaptions[kHueCurveCount] = {
    "Hue (vs Sat) Selector", "Hue (vs Hue) Selector", "Hue (vs Luma) Selector", "Luma (vs Sat) Selector",
    "Sat (vs Sat) Selector"};

std::string formatted(const char* format, const char* word, int number = 0) {
    char text[64];
    std::snprintf(text, sizeof text, format, word, number);
    return text;
}

class TableBuilder {
public:
    std::vector<ControlRecord> records;

    void groupStart(std::string key, int32_t id, bool hidden = false) {
        add({ControlKind::GroupStart, std::move(key), 0, 0, 0, 0, id, hidden, false, "", "", CustomKind::None});
    }
    void groupEnd(int32_t id, bool hidden = false) {
        add({ControlKind::GroupEnd, "", 0, 0, 0, 0, id, hidden, false, "", "", CustomKind::None});
    }
    ControlRecord& slider(std::string key, double lo, double hi, double dflt, int32_t precision, int32_t id,
                          bool hidden = false) {
        return add({ControlKind::Slider, std::move(key), lo, hi, dflt, precision, id, hidden, false, "", "",
                    CustomKind::None});
    }
    // A slider the panel shows under another name.
    void slider(std::string key, const char* shown, double lo, double hi, double dflt, int32_t precision,
                int32_t id) {
        showAs(slider(std::move(key), lo, hi, dflt, precision, id), shown);
    }
    // Checkboxes with a caption show an empty name beside it; the others show their key.
    void activeBox(std::string key, bool on, int32_t id, std::string label = "Active") {
        showAs(checkbox(std::move(key), on, id, false), "").label = std::move(label);
    }
    ControlRecord& checkbox(std::string key, bool on, int32_t id, bool hidden) {
        return add({ControlKind::Checkbox, std::move(key), 0, 1, on ? 1.0 : 0.0, 0, id, hidden, false, "", "",
                    CustomKind::None});
    }
    void custom(std::string key, CustomKind kind, int32_t id) {
        showAs(add({ControlKind::CustomControl, std::move(key), 0, 0, 0, 0, id, false, false, "", "", kind}), "");
    }
    void color(std::string key, const char* shown, int32_t id, bool hidden = false) {
        showAs(add({ControlKind::ColorPicker, std::move(key), 0, 0, 0, 0, id, hidden, false, "", "",
                    CustomKind::None}),
               shown);
    }

    ControlRecord& add(ControlRecord record) { return records.emplace_back(std::move(record)); }
    static ControlRecord& showAs(ControlRecord& record, std::string shown) {
        record.useDisplayName = true;
        record.displayName = std::move(shown);
        return record;
    }
};

void addRgbCurveStorage(TableBuilder& t) {
    for (int c = 0; c < kRgbCurveCount; ++c) {
        const int base = 100 * (c + 1);
        const char* word = kRgbCurveWords[c];
        t.groupStart(std::string(word) + " Curve", base, true);
        t.slider(formatted("%s Points", word), 2, 16, 2, 0, base + 1, true);
        for (int k = 1; k <= kCurvePointMax; ++k) {
            const double dflt = k == 1 ? 0.0 : 1.0;
            t.slider(formatted("%s In %d", word, k), 0, 1, dflt, 4, base + 8 + 2 * k, true);
            t.slider(formatted("%s Out %d", word, k), 0, 1, dflt, 4, base + 9 + 2 * k, true);
        }
        t.groupEnd(base + 99, true);
    }
}

void addHueCurveBlock(TableBuilder& t, int j) {
    const char* word = kHueCurveWords[j];
    t.activeBox(formatted("%s On", word), true, 1301 + 100 * j);
    t.custom(std::string(word) + " Curve", static_cast<CustomKind>(5 + j), 2220 + j);
    t.color(std::string(word) + " Selector", kHueSelectorCaptions[j], 2246 + j, j == 0);
    t.slider(formatted("%s Points", word), 0, 16, 0, 0, 1302 + 100 * j, true);
    for (int k = 1; k <= kCurvePointMax; ++k) {
        t.slider(formatted("%s In %d", word, k), 0, 1, 0, 4, 1308 + 100 * j + 2 * k, true);
        t.slider(formatted("%s Out %d", word, k), 0, 1, 0.5, 4, 1309 + 100 * j + 2 * k, true);
    }
}

std::vector<ControlRecord> buildControlTable() {
    TableBuilder t;
    t.records.reserve(kControlCount);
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
    const char* const ranges[] = {"Shadows", "Midtones", "Highlights"};
    const char* const axes[] = {"X", "Y", "Level"};
    for (int r = 0; r < 3; ++r)
        for (int a = 0; a < 3; ++a)
            t.slider(std::string(ranges[r]) + " Wheel " + axes[a], -1, 1, 0, 3, 1802 + 3 * r + a, true);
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
    TableBuilder::showAs(t.add({ControlKind::Popup, "Key Mask", 1, 0, 1, 0, 2244, false, false, "",
                                "Color/Gray|Color/Black|White/Black", CustomKind::None}),
                         "");
    t.activeBox("Key Invert", false, 1921, "Invert Mask");
    TableBuilder::showAs(
        t.add({ControlKind::Button, "Key Reset", 0, 0, 0, 0, 2245, false, false, "", "Reset", CustomKind::None}), "");
    t.groupStart("Key Values", 2231);
    const char* const channels[] = {"H", "S", "L"};
    for (int c = 0; c < 3; ++c) {
        const std::string prefix = std::string("Key ") + channels[c];
        const int id = 1902 + 5 * c;
        t.checkbox(prefix + " On", true, id, false);
        t.slider(prefix + " Low", 0, 1, 0.5, 3, id + 1);
        t.slider(prefix + " High", 0, 1, 0.5, 3, id + 2);
        t.slider(prefix + " Low Soft", 0, 1, 0, 3, id + 3);
        t.slider(prefix + " High Soft", 0, 1, 0, 3, id + 4);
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
    for (int r = 0; r < 3; ++r)
        for (int a = 0; a < 3; ++a)
            t.slider(std::string("HSL ") + ranges[r] + " Wheel " + axes[a], -1, 1, 0, 3, 1931 + 3 * r + a);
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

    t.slider("Snapshot", 0, 1000000000, 0, 0, 2101, true);
    t.slider("Input LUT", 0, 1000000000, 0, 0, 2102, true);
    t.slider("Look", 0, 1000000000, 0, 0, 2103, true);
    t.checkbox("Effect On", true, 2104, true);
    t.slider("Log", 0, 100, 0, 1, 2105, true);
    return std::move(t.records);
}

}  // namespace

const std::vector<ControlRecord>& controlTable() {
    static const std::vector<ControlRecord> table = buildControlTable();
    return table;
}

}  // namespace tolvar
