// The Premiere Pro GPU filter interface as this effect uses it: the entry point, the callback table, the
// filter information and instance records, the filter base class, the render parameters and the suites the
// filter acquires. Names follow the host's published names; the layouts are our own, shared by the module
// and by hostsim.
#pragma once

#include "sdk/EffectInterface.h"

#include <cstddef>
#include <cstdint>

extern "C" {

typedef int32_t prSuiteError;
typedef int32_t prBool;
typedef int64_t PrTime;  // ticks
typedef int32_t PrPixelFormat;
typedef struct PrPPix* PPixHand;  // the host's frame; the module only hands it back to the suites

constexpr prSuiteError suiteError_NoError = 0;
constexpr prSuiteError suiteError_Fail = static_cast<prSuiteError>(0x80000000u);
constexpr prSuiteError suiteError_InvalidParms = static_cast<prSuiteError>(0x80000001u);
constexpr prSuiteError suiteError_NotImplemented = static_cast<prSuiteError>(0x80000004u);

// Four floats per pixel in the order blue, green, red, alpha, as 32-bit or as 16-bit floats.
constexpr PrPixelFormat PrPixelFormat_GPU_BGRA_4444_32f = 0x41444340;
constexpr PrPixelFormat PrPixelFormat_GPU_BGRA_4444_16f = 0x61444340;

struct prRect {
    int16_t top, left, bottom, right;
};

enum PrGPUDeviceFramework : int32_t {
    PrGPUDeviceFramework_CUDA = 0,
    PrGPUDeviceFramework_OpenCL = 1,
    PrGPUDeviceFramework_Metal = 2,
};

// For Metal: the device and its command queue.
struct PrGPUDeviceInfo {
    uint32_t outDeviceInfoVersion;
    PrGPUDeviceFramework outDeviceFramework;
    void* outPlatformHandle;
    void* outDeviceHandle;
    void* outContextHandle;
    void* outCommandQueueHandle;
};

// A typed parameter value of the video segment suite.
enum PrParamType : int32_t {
    kPrParamType_Int8 = 1,
    kPrParamType_Int16 = 2,
    kPrParamType_Int32 = 3,
    kPrParamType_Int64 = 4,
    kPrParamType_Float32 = 5,
    kPrParamType_Float64 = 6,
    kPrParamType_Bool = 7,
};

struct PrParam {
    PrParamType mType;
    union {
        int8_t mInt8;
        int16_t mInt16;
        int32_t mInt32;
        int64_t mInt64;
        float mFloat32;
        double mFloat64;
        uint8_t mBool;
    };
};

#define kPrSDKGPUDeviceSuite "MediaCore GPU Device Suite"
#define kPrSDKGPUImageProcessingSuite "MediaCore GPU Image Processing Suite"
#define kPrSDKMemoryManagerSuite "Premiere Memory Manager Suite"
#define kPrSDKPPixSuite "Premiere PPix Suite"
#define kPrSDKPPix2Suite "Premiere PPix 2 Suite"
#define kPrSDKTransitionSuite "PF Transition Suite"
#define kPrSDKVideoSegmentSuite "MediaCore Video Segment Suite"

// Version 2.
struct PrSDKGPUDeviceSuite {
    prSuiteError (*GetDeviceInfo)(uint32_t inDeviceInfoVersion, uint32_t inDeviceIndex, PrGPUDeviceInfo* outDeviceInfo);
    // The frame's card memory; for Metal, the buffer object, or null when the frame has none.
    prSuiteError (*GetGPUPPixData)(PPixHand inPPix, void** outData);
};

// Version 1.
struct PrSDKPPixSuite {
    prSuiteError (*GetPixelFormat)(PPixHand inPPix, PrPixelFormat* outPixelFormat);
    prSuiteError (*GetBounds)(PPixHand inPPix, prRect* outBounds);
    prSuiteError (*GetRowBytes)(PPixHand inPPix, int32_t* outRowBytes);
};

// Version 9.
struct PrSDKVideoSegmentSuite {
    // inIndex counts the effect's parameters from 0, leaving out the input layer.
    prSuiteError (*GetParam)(int32_t inNodeID, int32_t inIndex, PrTime inTime, PrParam* outParam);
};

// Acquired and kept, never called.
struct PrSDKGPUImageProcessingSuite;
struct PrSDKMemoryManagerSuite;
struct PrSDKPPix2Suite;
struct PrSDKTransitionSuite;

// One filter instance on one device; the host owns it, the module keeps its object in the private slot.
struct PrGPUFilterInstance {
    SPBasicSuite* piSuites;
    int32_t inTimelineID;
    int32_t inNodeID;
    uint32_t inDeviceIndex;
    void* ioPrivatePluginData;
    prBool outIsRealtime;
};

struct PrGPUFilterRenderParams {
    PrTime inClipTime;
    PrTime inSequenceTime;
    int32_t inRenderQuality;
    float inDownsampleFactorX;
    float inDownsampleFactorY;
    uint32_t inRenderWidth;
    uint32_t inRenderHeight;
};

struct PrGPUFilterFrameDependency;  // the host's; this filter asks for none

struct PrGPUFilterInfo {
    uint32_t outInterfaceVersion;
    char outMatchName[16];
};

struct PrGPUFilter {
    prSuiteError (*CreateInstance)(PrGPUFilterInstance* ioInstanceData);
    prSuiteError (*DisposeInstance)(PrGPUFilterInstance* ioInstanceData);
    prSuiteError (*GetFrameDependencies)(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                                         int32_t* ioQueryIndex, PrGPUFilterFrameDependency* outFrameRequirements);
    prSuiteError (*Precompute)(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                               int32_t inIndex, PPixHand inFrame);
    prSuiteError (*Render)(PrGPUFilterInstance* inInstanceData, const PrGPUFilterRenderParams* inRenderParams,
                           const PPixHand* inFrames, size_t inFrameCount, PPixHand* outFrame);
};

typedef prSuiteError (*PrGPUFilterEntryFunc)(uint32_t inHostInterfaceVersion, int32_t* ioIndex, prBool inStartup,
                                             SPBasicSuite* piSuites, PrGPUFilter* outFilter,
                                             PrGPUFilterInfo* outFilterInfo);

}  // extern "C"

// The base of every filter object the callbacks drive.
class PrGPUFilterBase {
public:
    virtual ~PrGPUFilterBase() = default;
    virtual prSuiteError Initialize(PrGPUFilterInstance* ioInstanceData) = 0;
    virtual prSuiteError GetFrameDependencies(const PrGPUFilterRenderParams* inRenderParams, int32_t* ioQueryIndex,
                                              PrGPUFilterFrameDependency* outFrameRequirements) = 0;
    virtual prSuiteError Precompute(const PrGPUFilterRenderParams* inRenderParams, int32_t inIndex,
                                    PPixHand inFrame) = 0;
    virtual prSuiteError Render(const PrGPUFilterRenderParams* inRenderParams, const PPixHand* inFrames,
                                size_t inFrameCount, PPixHand* outFrame) = 0;
};
