// What the control change handling shares with the custom controls.
#pragma once

#include <atomic>
#include <cstdint>

namespace tolvar {

constexpr int32_t kNoKeyPreset = -1;

// The HSL key preset swatch shown as selected, or kNoKeyPreset. Picking a key colour or resetting the key
// clears it; clicking a preset sets it; drawing reads it.
std::atomic<int32_t>& selectedKeyPreset();

}  // namespace tolvar
