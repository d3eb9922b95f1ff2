// The parameter list PARAMS_SETUP builds, held the way a host holds it, for painting and clicking tests.
#pragma once

#include "controls/ControlLookup.h"
#include "host/HostCommands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace testsupport {

// The pointers refer to elements of this object's own vector, so a copy would still point into the
// original.
class PanelParams {
public:
    PanelParams() {
        // A zeroed entry takes index 0, so the controls start at 1, as findControl's indices
        // expect.
        PF_ParamDef layer;
        std::memset(&layer, 0, sizeof layer);
        defs_.push_back(layer);
        PF_InData in{};
        PF_OutData out{};
        in.effect_ref = &defs_;
        // A lambda without captures fits the callback's plain function pointer; effect_ref carries
        // the vector to it. The requested index is ignored and entries are appended.
        in.inter.add_param = [](PF_ProgPtr ref, A_long, PF_ParamDef* def) -> PF_Err {
            static_cast<std::vector<PF_ParamDef>*>(ref)->push_back(*def);
            return PF_Err_NONE;
        };
        EXPECT_EQ(tolvar::paramsSetup(&in, &out), 0);
        // Taken only once the list is complete, as growing the vector can move its elements.
        for (auto& def : defs_) pointers_.push_back(&def);
    }

    PF_ParamDef** get() { return pointers_.data(); }
    PF_ParamDef& at(const char* key) { return defs_[tolvar::findControl(key)]; }

private:
    std::vector<PF_ParamDef> defs_;
    std::vector<PF_ParamDef*> pointers_;
};

}  // namespace testsupport
