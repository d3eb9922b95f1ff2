// The vector tests' loop over the vector units: each one compiled in that this processor has, in turn.
#pragma once

#include <hwy/targets.h>

#include <string>

namespace testunits {

// body(name) on each vector unit compiled in that this processor has, as the dispatch would choose it.
template <class Body>
void onEveryVectorUnit(Body body) {
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        body(std::string(hwy::TargetName(target)));
    }
    hwy::SetSupportedTargetsForTest(0);
}

}  // namespace testunits
