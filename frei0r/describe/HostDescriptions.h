// The filter described to the editors that show their users a panel for it: Kdenlive's effect description
// and Shotcut's filter folder (its metadata with the keyframed parameters, and the panel). Written from the
// filter's own parameters, so a new or changed control reaches both without editing them by hand.
#pragma once

#include <string>

namespace tolvar::frei0r {

// Kdenlive's effects folder takes it as "frei0r_tolvar_color.xml".
std::string kdenliveEffect();

// Shotcut's filters folder takes both in "tolvar_color/".
std::string shotcutMetadata();  // "meta.qml"
std::string shotcutPanel();     // "ui.qml"

}  // namespace tolvar::frei0r
