// What the panel highlights: set by the mouse handling, read by the painters without a lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace tolvar {

std::atomic<int32_t>& activeWheel();           // id of the wheel last clicked, -1 none
std::atomic<int32_t>& selectedCurveChannel();  // RGB curve channel shown for editing, 0 Master .. 3 Blue
std::atomic<int32_t>& draggedCurveKind();      // custom kind of the curve whose point is dragged, -1 none
std::atomic<int32_t>& draggedPointIndex();     // that point, -1 none

}  // namespace tolvar
