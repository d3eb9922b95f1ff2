// kernels.metal compiled as C++ for the software card: the same text the effect hands to a device, read
// through MetalCompat.h, with one small adapter per kernel that takes the card's bound buffers by index.
#include "gpu/CardKernels.h"

#include "gpu/CardInterface.h"
#include "gpu/KernelSource.h"

#include <cstddef>
#include <string>

#include "gpu/MetalCompat.h"

using namespace metal;
// The blocks, slots and constants the source reads at program scope.
using namespace tolvar::shared;

#include "gpu/kernels.metal"

#include "gpu/MetalCompatEnd.h"

namespace tolvar {

namespace {

// A bare cast with no check of type or length: T must fit what was bound at that slot. A frame's F
// and H slots hold the same buffer, seen once as float4 and once as half4.
template <class T>
T* bound(const card::KernelArguments& arguments, int index) {
    return reinterpret_cast<T*>(arguments.at[static_cast<size_t>(index)]);
}

// The third coordinate is dropped, as the dispatches here are one layer deep.
uint2 gridOf(const card::ThreadPlace& place) { return uint2(place.grid[0], place.grid[1]); }

void runSoftAcross(const card::KernelArguments& a, const card::ThreadPlace& place) {
    // Must be set before the call: the card runs each thread twice, and in round 0 the kernel
    // returns at its barrier, leaving the group memory filled for round 1.
    metal::groupRound = place.round;
    tcSoftAcross(bound<const float4>(a, SOFT_SOURCE_F), bound<const half4>(a, SOFT_SOURCE_H),
                 bound<float4>(a, SOFT_OUT), *bound<const GP>(a, SOFT_GP), bound<const float>(a, SOFT_TABLES),
                 gridOf(place), uint2(place.inGroup[0], place.inGroup[1]), uint2(place.group[0], place.group[1]));
}

// Arguments go by position, so their order must match tcMain's parameters. The block is
// dereferenced here, which needs a bound buffer in MAIN_GP.
void runMain(const card::KernelArguments& a, const card::ThreadPlace& place) {
    tcMain(bound<const float4>(a, MAIN_SOURCE_F), bound<const half4>(a, MAIN_SOURCE_H), bound<float4>(a, MAIN_DEST_F),
           bound<half4>(a, MAIN_DEST_H), *bound<const GP>(a, MAIN_GP), bound<const float>(a, MAIN_TABLES),
           bound<float>(a, MAIN_MASK), bound<float4>(a, MAIN_MID), bound<const float>(a, MAIN_INPUT_LUT),
           bound<const float>(a, MAIN_LOOK), bound<const float4>(a, MAIN_SOFT), gridOf(place));
}

// The direction comes from the block, so this one adapter serves both the across and the down
// dispatches.
void runBlur(const card::KernelArguments& a, const card::ThreadPlace& place) {
    tcBlur(bound<const float>(a, BLUR_SOURCE), bound<float>(a, BLUR_DEST), *bound<const BP>(a, MASK_BP),
           gridOf(place));
}

// One mask pointer, read and written in place.
void runEdge(const card::KernelArguments& a, const card::ThreadPlace& place) {
    tcEdge(bound<float>(a, EDGE_MASK), *bound<const BP>(a, MASK_BP), gridOf(place));
}

void runCompare(const card::KernelArguments& a, const card::ThreadPlace& place) {
    tcCompare(bound<const float4>(a, COMPARE_COPY_F), bound<const half4>(a, COMPARE_COPY_H),
              bound<float4>(a, COMPARE_FRAME_F), bound<half4>(a, COMPARE_FRAME_H),
              bound<const uchar4>(a, COMPARE_REFERENCE), *bound<const CP>(a, COMPARE_CP), gridOf(place));
}

}  // namespace

// Built on the first call and shared afterwards; a static local is initialised once even when
// threads race. The names must match those the dispatcher asks the library for, and each list
// names the slots its adapter reads. The last field is true for tcSoftAcross alone, the one kernel
// whose adapter uses the round and the place within a group.
std::shared_ptr<const card::Program> kernelProgram() {
    static const auto program = std::make_shared<const card::Program>(card::Program{
        std::string(kernelSource()),
        {
            {"tcMain",
             runMain,
             {MAIN_SOURCE_F, MAIN_SOURCE_H, MAIN_DEST_F, MAIN_DEST_H, MAIN_GP, MAIN_TABLES, MAIN_MASK, MAIN_MID,
              MAIN_INPUT_LUT, MAIN_LOOK, MAIN_SOFT},
             false},
            {"tcBlur", runBlur, {BLUR_SOURCE, BLUR_DEST, MASK_BP}, false},
            {"tcEdge", runEdge, {EDGE_MASK, MASK_BP}, false},
            {"tcSoftAcross", runSoftAcross, {SOFT_SOURCE_F, SOFT_SOURCE_H, SOFT_OUT, SOFT_GP, SOFT_TABLES}, true},
            {"tcCompare",
             runCompare,
             {COMPARE_COPY_F, COMPARE_COPY_H, COMPARE_FRAME_F, COMPARE_FRAME_H, COMPARE_REFERENCE, COMPARE_CP},
             false},
        },
    });
    return program;
}

}  // namespace tolvar
