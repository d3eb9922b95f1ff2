/*
 * Computes where the reference and the frame go for a given frame size, picture size and layout
 * mode. The arithmetic depends on its arguments alone; the mode is the one piece of shared state,
 * read once per layout by the short form. Sizes too small to fit a picture leave its box empty.
 */
#include "compare/CompareLayout.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace tolvar {
namespace {

std::atomic<int>& layoutMode() {
    static std::atomic<int> mode{kCompareSideBySide};
    return mode;
}

int roundedSize(int size, double scale) { return static_cast<int>(std::lround(size * scale)); }

}  // namespace

// Relaxed order is enough because no other data is published through the mode.
int compareLayoutMode() { return layoutMode().load(std::memory_order_relaxed); }

void setCompareLayoutMode(int mode) {
    const bool known = mode == kCompareSideBySide || mode == kCompareSplitLeftRight || mode == kCompareSplitTopBottom;
    layoutMode().store(known ? mode : kCompareSideBySide, std::memory_order_relaxed);
}

CompareBoxes compareLayoutIn(int mode, int w, int h, int rw, int rh) {
    CompareBoxes b;
    if (mode == kCompareSplitLeftRight || mode == kCompareSplitTopBottom) {
        // The reference fits the whole frame; the frame stays where it is and a divider splits the two.
        if (w >= 1 && h >= 1 && rw >= 1 && rh >= 1) {
            // The smaller ratio keeps the whole picture visible: 1000 x 1000 in a 1920 x 1080
            // frame gives 1.08, so a box of 1080 x 1080 at x = 420.
            const double s = std::min(static_cast<double>(w) / rw, static_cast<double>(h) / rh);
            // The upper bound stops rounding from passing the frame's edge; the lower one keeps a
            // very thin picture at one pixel.
            b.lw = std::max(std::min(roundedSize(rw, s), w), 1);
            b.lh = std::max(std::min(roundedSize(rh, s), h), 1);
            b.lx = (w - b.lw) / 2;
            b.ly = (h - b.lh) / 2;
        }
        b.gw = w;
        b.gh = h;
        // The direction that is not split gets the full size as its bound, which means no divider
        // there.
        b.cx = mode == kCompareSplitLeftRight ? w / 2 : w;
        b.cy = mode == kCompareSplitLeftRight ? h : h / 2;
        return b;
    }

    // Side by side: the reference fits the left half, the frame is scaled down into the right half.
    const int half = w / 2;
    if (h >= 1 && w >= 2 && rw >= 1 && rh >= 1) {
        const double s = std::min(static_cast<double>(half) / rw, static_cast<double>(h) / rh);
        b.lw = std::max(std::min(roundedSize(rw, s), half), 1);
        b.lh = std::max(std::min(roundedSize(rh, s), h), 1);
        b.lx = (half - b.lw) / 2;
        b.ly = (h - b.lh) / 2;
    }
    b.gx = half;
    const int rest = w - half;
    if (w >= 1 && h >= 1 && rest >= 1) {
        // An odd width gives its spare column to the right: 1921 leaves 961 columns, so a 1080-row
        // frame becomes 961 x 540 at (960, 270).
        const double t = std::min(1.0, static_cast<double>(rest) / w);
        b.gw = std::max(std::min(roundedSize(w, t), rest), 1);
        b.gh = std::max(std::min(roundedSize(h, t), h), 1);
        b.gx = half + (rest - b.gw) / 2;
        b.gy = (h - b.gh) / 2;
    }
    b.cx = w;
    b.cy = h;
    return b;
}

CompareBoxes compareLayout(int w, int h, int rw, int rh) { return compareLayoutIn(compareLayoutMode(), w, h, rw, rh); }

}  // namespace tolvar
