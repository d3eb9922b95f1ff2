#include "processor/ColourCache.h"

#include "processor/FramePlan.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace tolvar {

namespace {

constexpr size_t kColours = size_t{1} << 24;
constexpr uint32_t kLastTag = 255;

// The memory of the last cache whose settings are gone, with the tag its entries carry: the next cache takes
// it instead of new memory, whose pages the system would have to find and clear again.
struct LeftBehind {
    std::mutex lock;
    uint32_t* entries = nullptr;
    uint32_t tag = 0;
};
LeftBehind& leftBehind() {
    static LeftBehind left;
    return left;
}

}  // namespace

bool colourIsEnough(const FramePlan& plan) { return !plan.sharpen && !plan.maskPass && !plan.vignette; }

bool ColourCache::reserve() {
    std::call_once(reserved_, [this] {
        LeftBehind& left = leftBehind();
        {
            const std::lock_guard<std::mutex> hold(left.lock);
            entries_ = std::exchange(left.entries, nullptr);
            tag_ = left.tag + 1;
        }
        if (entries_ == nullptr) {
            // Zero-filled on allocation: the system maps untouched pages to zero without writing them.
            entries_ = static_cast<uint32_t*>(std::calloc(kColours, sizeof(uint32_t)));
            tag_ = 1;
        } else if (tag_ > kLastTag) {
            // Every tag has been used since the memory was last cleared.
            std::memset(entries_, 0, kColours * sizeof(uint32_t));
            tag_ = 1;
        }
    });
    return entries_ != nullptr;
}

ColourCache::~ColourCache() {
    if (entries_ == nullptr) return;
    LeftBehind& left = leftBehind();
    {
        const std::lock_guard<std::mutex> hold(left.lock);
        if (left.entries == nullptr) {
            left.entries = entries_;
            left.tag = tag_;
            return;
        }
    }
    std::free(entries_);
}

void releaseLeftBehindColours() {
    LeftBehind& left = leftBehind();
    const std::lock_guard<std::mutex> hold(left.lock);
    std::free(std::exchange(left.entries, nullptr));
}

}  // namespace tolvar
