// The colour steps and the steps after the key over runs held as planes, on the widest vector unit this
// processor has (SSE4, AVX2 or AVX-512, chosen once at run time). runColourSteps and runFinishSteps stay as
// the scalar reference; these give the same bits wherever a step's vector form is exact, and keep within
// 1e-5 of it where a step raises to a power or takes a cosine and sine of its own.
#pragma once

#include "processor/ColourPlanes.h"
#include "processor/FramePlan.h"

namespace tolvar {

// known: what the caller holds of the incoming colours (KnownInput), or null; it serves the first step at work.
void runColourStepsVector(const ColourSteps& steps, ColourPlanes& colours, const ColourPlanes& details, int count,
                          const KnownInput* known = nullptr);

// keyWeight of each colour of a run, into m. m, like every array below, holds kPixelRun values: the run's
// last vector reads and writes past count.
void keyWeightsVector(const FramePlan& plan, const ColourPlanes& colours, int count, float* m);

// vigTauAt along a run of a row: columns, the run's grid columns (vigColumnPosition, readable up to kPixelRun
// values); row, the row's grid row (vigRowPosition); the distances into vs.
void vignetteDistancesVector(const VignetteSettings& s, const float* columns, float row, int count, float* vs);

// The light of each colour of a run (videoToLight's bits), for callers that keep what the vignette reads of a colour.
void lightsVector(const ColourPlanes& colours, int count, ColourPlanes& light);

// runFinishSteps over a run held as planes.
void runFinishStepsVector(const FramePlan& plan, ColourPlanes& colours, const float* m, const float* vs,
                          const ColourPlanes& details, int count);

// The name of the vector unit the steps run on ("AVX3", "AVX2", ...), for reports.
const char* vectorTargetName();

}  // namespace tolvar
