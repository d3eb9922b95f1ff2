// Colours of the custom controls.
#pragma once

#include "ui/Canvas.h"

namespace tolvar::palette {

constexpr Rgb kBackground = gray(0.055f);
constexpr Rgb kWheelLabel = gray(0.74f);
constexpr Rgb kNeutralCrosshair = gray(0.45f);
constexpr Rgb kWhite = gray(1);
constexpr Rgb kLevelTrack = gray(0);
constexpr Rgb kLevelMarker = gray(0.702f);
constexpr Rgb kAccentBlue = {0.251f, 0.588f, 0.953f};
// The three-wheel switch when unlit: the light gray is for the single disc and the upper of the
// three, the dark for the lower two.
constexpr Rgb kSwitchOffLight = gray(0.698f);
constexpr Rgb kSwitchOffDark = gray(0.56f);

constexpr Rgb kKeyPlateau = gray(0.502f);
// Darker than the plateau, so the soft sides stand apart from the full part; the handles of a row
// that is on use it too.
constexpr Rgb kKeyFlank = gray(0.388f);
constexpr Rgb kKeyOffCover = gray(0.16f);
constexpr Rgb kKeyOffHandle = gray(0.227f);
constexpr Rgb kKeyOffMarker = gray(0.431f);
constexpr Rgb kKeyOnBox = gray(0.69f);
constexpr Rgb kKeyCheckMark = gray(0.06f);
constexpr Rgb kKeyRowLabel = gray(0.639f);

constexpr Rgb kSelectedChannelRing = {0.243f, 0.565f, 0.914f};
constexpr Rgb kGraphBackground = gray(0);
constexpr Rgb kGridMinor = gray(0.102f);
constexpr Rgb kGridMajor = gray(0.2f);
constexpr Rgb kHueSelectorBar = gray(0.251f);
// In the channel order of selectedCurveChannel, 0 Master to 3 Blue, as are the button colours
// below.
constexpr Rgb kRgbCurveColours[4] = {gray(0.94f), {1.0f, 0.302f, 0.302f}, {0.302f, 0.816f, 0.302f},
                                     {0.302f, 0.502f, 1.0f}};
constexpr Rgb kRgbChannelButtons[4] = {gray(0.941f), {0.471f, 0, 0}, {0, 0.471f, 0}, {0, 0, 0.627f}};
constexpr Rgb kLevelCurve = gray(0.94f);  // Luma vs Sat and Sat vs Sat

}  // namespace tolvar::palette
