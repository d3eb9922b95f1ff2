// A curve as its controls store it: points (x, y), both 0..1.
#pragma once

#include <vector>

namespace tolvar {

struct CurvePoint {
    double x = 0;
    double y = 0;
};
using CurvePoints = std::vector<CurvePoint>;

}  // namespace tolvar
