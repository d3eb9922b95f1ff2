// Settings shared by the filter's instances in one process that render from the same inputs. MLT rendering
// frames in parallel (a consumer's real_time below -1, as the editors render) makes an instance for each of
// its threads; with one set of settings between them they fill one colour cache, not one each.
#pragma once

#include "controls/ControlValues.h"
#include "processor/PreparedSettings.h"

#include <memory>

namespace tolvar::frei0r {

class SharedSettings {
public:
    // The settings for these inputs: those this instance holds, else those another instance holds, else new
    // ones. Null only when memory runs out. Not for two threads at once (an instance renders one frame at a
    // time); the instances share safely.
    std::shared_ptr<const PreparedSettings> prepare(const HostGeometry& geometry, const ControlValues& values,
                                                    int renderWidth, int renderHeight);

private:
    std::shared_ptr<const PreparedSettings> held_;
};

}  // namespace tolvar::frei0r
