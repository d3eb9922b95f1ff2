// The frame plan's steps over single pixels and runs, for tests that hold whole settings.
#pragma once

#include "processor/FramePlan.h"

namespace tolvar::test {

// The plan of these settings on the full pipeline, whatever is at work.
inline FramePlan fullPipeline(const ProcessorSettings& s) {
    FramePlan plan = planFrame(s, true);
    plan.path = RenderPath::FullPipeline;
    return plan;
}

inline RenderPath pathOf(const ProcessorSettings& s, bool effectOn) { return planFrame(s, effectOn).path; }

inline Rgb throughColourSteps(const ProcessorSettings& s, Rgb c, const Rgb& detail) {
    runColourSteps(planFrame(s, true).colour, &c, &detail, 1);
    return c;
}

inline void throughColourSteps(const ProcessorSettings& s, Rgb* c, const Rgb* details, int count) {
    runColourSteps(planFrame(s, true).colour, c, details, count);
}

inline Rgb throughFinishSteps(const ProcessorSettings& s, Rgb c, float m, float vs, const Rgb& detail) {
    runFinishSteps(planFrame(s, true), &c, &m, &vs, &detail, 1);
    return c;
}

inline void throughFinishSteps(const ProcessorSettings& s, Rgb* c, const float* m, const float* vs,
                               const Rgb* details, int count) {
    runFinishSteps(planFrame(s, true), c, m, vs, details, count);
}

}  // namespace tolvar::test
