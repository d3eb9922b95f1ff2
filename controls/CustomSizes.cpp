/*
 * Keeps the last drawn width of each custom control in one process-wide array of atomics and
 * derives heights from it. The array is filled from the cache folder's file on first use,
 * whichever function asks first. Recording a changed width updates the array and writes all of it
 * back. A height request takes the recorded width, or a default where the slot is 0, through a
 * formula chosen by kind.
 */
#include "controls/CustomSizes.h"

#include "diagnostics/CacheFolder.h"
#include "diagnostics/CompanionFields.h"
#include "diagnostics/RegularFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace tolvar {

namespace {

constexpr int kWidthSlots = kCustomWidthSlots;
constexpr size_t kWidthFileBytes = 4096;  // sixteen widths and their spaces, with room to spare
constexpr int kSmallestStoredWidth = 51;
constexpr int kLargestStoredWidth = 19999;
constexpr int kSmallestRecordedWidth = 50;

std::array<std::atomic<int>, kWidthSlots>& uiWidths() {
    static std::array<std::atomic<int>, kWidthSlots> widths{};
    static std::once_flag loaded;
    // Other threads wait here while the first one loads, so no width is read or recorded before
    // the file's values are in. With no folder or file every slot stays 0, meaning none recorded.
    std::call_once(loaded, [] {
        const std::string folder = cacheFolder();
        if (folder.empty()) return;
        FILE* file = openRegularFile(folder + "/ui-widths.txt");
        if (file == nullptr) return;
        char bytes[kWidthFileBytes];
        const size_t count = std::fread(bytes, 1, sizeof bytes, file);
        std::fclose(file);
        const auto stored = storedWidths(std::string_view(bytes, count));
        for (int i = 0; i < kWidthSlots; ++i) widths[i].store(stored[i]);
    });
    return widths;
}

}  // namespace

std::array<int, kCustomWidthSlots> storedWidths(std::string_view text) {
    std::array<int, kCustomWidthSlots> widths{};
    for (int& width : widths) {
        // nextField shortens text on each pass and gives "" at its end, which wholeField refuses,
        // ending the loop. A number out of range still uses up its slot: "600 20 700" gives 600,
        // 0, 700.
        const auto value = wholeField(nextField(text));
        if (!value) break;
        if (*value >= kSmallestStoredWidth && *value <= kLargestStoredWidth) width = static_cast<int>(*value);
    }
    return widths;
}

namespace {

// The mask keeps the index within 0..15 and works only while the slot count is a power of two.
// None (-1) lands in slot 15.
int slotOf(CustomKind kind) { return static_cast<int>(kind) & (kWidthSlots - 1); }

void rewriteWidths(const std::array<std::atomic<int>, kWidthSlots>& widths) {
    const std::string folder = cacheFolder();
    if (folder.empty()) return;
    FILE* file = std::fopen((folder + "/ui-widths.txt").c_str(), "wb");
    if (file == nullptr) return;
    // Empty slots are written as 0, because a width is matched to its control by position alone
    // when read back.
    for (const auto& width : widths) std::fprintf(file, "%d ", width.load());
    std::fclose(file);
}

}  // namespace

int customWidth(CustomKind kind) {
    const int width = uiWidths()[slotOf(kind)].load();
    if (width > 0) return width;
    return kind == CustomKind::ColorWheels ? 549 : 535;
}

int customHeight(CustomKind kind) { return heightAtWidth(kind, customWidth(kind)); }

int heightAtWidth(CustomKind kind, int width) {
    const float w = static_cast<float>(std::max(width, 120));
    switch (kind) {
        case CustomKind::TintWheels: return static_cast<int>(std::lroundf(w * 0.0822f + 77.0f));
        case CustomKind::ColorWheels: {
            const float y = w * 0.317f - 18.0f;
            // At width 549, y is about 156, so the 1.3 slope gives 241.8, is capped at 241 and
            // beats y + 32 = 188. Once y passes 209, y + 32 takes over and the height grows again.
            return static_cast<int>(std::lroundf(std::max(y + 32.0f, std::min(y * 1.3f + 39.0f, 241.0f))));
        }
        case CustomKind::HslWheels: return static_cast<int>(std::lroundf((w * 0.1804f + 119.5f) + 40.0f));
        case CustomKind::HslKey: return 150;
        case CustomKind::RgbCurve: return static_cast<int>(std::lroundf(((w - 30.0f) * 0.2228f + 131.5f) + 36.0f));
        default: return static_cast<int>(std::lroundf((w - 30.0f) * 0.426f)) + 16;
    }
}

void recordWidth(CustomKind kind, int width) {
    auto& widths = uiWidths();
    if (width < kSmallestRecordedWidth) return;
    // exchange hands back the previous width, so repeated drawing at one width does not touch the
    // file.
    if (widths[slotOf(kind)].exchange(width) != width) rewriteWidths(widths);
}

}  // namespace tolvar
