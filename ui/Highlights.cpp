/*
 * Each function returns a reference to its own function-local static atomic, built on first call,
 * so all callers in the process share one value.
 */
#include "ui/Highlights.h"

namespace tolvar {

std::atomic<int32_t>& activeWheel() {
    static std::atomic<int32_t> id{-1};
    return id;
}

std::atomic<int32_t>& selectedCurveChannel() {
    static std::atomic<int32_t> channel{0};
    return channel;
}

std::atomic<int32_t>& draggedCurveKind() {
    static std::atomic<int32_t> kind{-1};
    return kind;
}

std::atomic<int32_t>& draggedPointIndex() {
    static std::atomic<int32_t> index{-1};
    return index;
}

}  // namespace tolvar
