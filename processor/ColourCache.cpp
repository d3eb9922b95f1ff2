/*
 * Judges from a frame's plan whether output may be looked up by input colour, and ties the cache
 * to tagged memory: reserve takes it once, the destructor hands it on under the same byte count.
 */
#include "processor/ColourCache.h"

#include "processor/FramePlan.h"

namespace tolvar {

namespace {

constexpr size_t kColours = size_t{1} << 24;

}  // namespace

bool colourIsEnough(const FramePlan& plan) {
    return !plan.sharpen && !plan.maskPass && (!plan.vignette || plan.maskView);
}

bool colourIsEnoughBeforeVignette(const FramePlan& plan) {
    return !plan.sharpen && !plan.maskPass && plan.vignette && !plan.maskView;
}

bool ColourCache::reserve() {
    std::call_once(reserved_, [this] {
        const TaggedMemory memory = takeTaggedMemory(kColours * sizeof(uint32_t));
        entries_ = memory.words;
        tag_ = memory.tag;
    });
    return entries_ != nullptr;
}

// If reserve never ran, the words are null and leaveTaggedMemory returns at once.
ColourCache::~ColourCache() { leaveTaggedMemory(kColours * sizeof(uint32_t), {entries_, tag_}); }

}  // namespace tolvar
