#include "processor/ColourCache.h"

#include "processor/FramePlan.h"

#include <cstdlib>

namespace tolvar {

namespace {

constexpr size_t kColours = size_t{1} << 24;

}  // namespace

bool colourIsEnough(const FramePlan& plan) { return !plan.sharpen && !plan.maskPass && !plan.vignette; }

bool ColourCache::reserve() {
    // Zero-filled on allocation: the system maps untouched pages to zero without writing them.
    std::call_once(reserved_, [this] { entries_.reset(static_cast<uint32_t*>(std::calloc(kColours, sizeof(uint32_t)))); });
    return entries_ != nullptr;
}

void ColourCache::Free::operator()(uint32_t* entries) const { std::free(entries); }

}  // namespace tolvar
