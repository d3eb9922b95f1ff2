/*
 * Runs one effect instance on a Metal device. Initialize borrows the host's suites and refuses the
 * instance unless the device, its compiled kernels and the places of the controls are as expected.
 * Render guards the arguments and stops exceptions, then renderFrame reads the frame's memory and
 * layout, wraps them in a CardFrame and sends it down the frame road with the controls read at
 * that clip time. The suites stay held until the destructor releases them, since each frame uses
 * them again.
 */
#include "host/GpuFilterInstance.h"

#include "diagnostics/Log.h"
#include "gpu/CardDispatcher.h"
#include "host/CardFrameRenderer.h"
#include "host/PremiereParams.h"
#include "platform/card/Card.h"

#include <cmath>
#include <cstdlib>

namespace tcpr {

using namespace tolvar;

namespace {

// Handed to GetDeviceInfo. Initialize and releaseSuites write the device suite's version as a
// literal 2, so a change here must be made there too.
constexpr uint32_t kDeviceSuiteVersion = 2;

// Gives null when the host has no such suite, leaving the caller to decide whether that matters.
// The cast is unchecked: type, name and version must belong together.
template <typename Suite>
const Suite* acquire(SPBasicSuite* basic, const char* name, A_long version) {
    if (basic == nullptr || basic->AcquireSuite == nullptr) return nullptr;
    const void* suite = nullptr;
    if (basic->AcquireSuite(name, version, &suite) != 0) return nullptr;
    return static_cast<const Suite*>(suite);
}

// Gives back only what was acquired and then nulls the pointer, so a second call does nothing.
template <typename Suite>
void release(SPBasicSuite* basic, const Suite*& suite, const char* name, A_long version) {
    if (suite != nullptr && basic != nullptr && basic->ReleaseSuite != nullptr) basic->ReleaseSuite(name, version);
    suite = nullptr;
}

// The host's card buffer, lent for the call: the host keeps it alive until its queue has run the frame's work.
card::BufferRef lentBuffer(void* memory) {
    // With an empty shared_ptr as owner the reference has no control block, so dropping its last
    // copy frees nothing.
    return card::BufferRef(std::shared_ptr<card::Buffer>(), static_cast<card::Buffer*>(memory));
}

}  // namespace


// Also runs after a failed Initialize, because createInstance then deletes the object; suites
// acquired before the failure are returned here.
TolvarColorGPU::~TolvarColorGPU() { releaseSuites(); }

void TolvarColorGPU::releaseSuites() {
    // Each name and version must match the acquire call in Initialize, as the host is told to
    // release exactly that pair.
    release(hostSuites_, deviceSuite_, kPrSDKGPUDeviceSuite, 2);
    release(hostSuites_, imageSuite_, kPrSDKGPUImageProcessingSuite, 1);
    release(hostSuites_, memorySuite_, kPrSDKMemoryManagerSuite, 4);
    release(hostSuites_, pixelSuite_, kPrSDKPPixSuite, 1);
    release(hostSuites_, pixelSuite2_, kPrSDKPPix2Suite, 3);
    release(hostSuites_, transitionSuite_, kPrSDKTransitionSuite, 2);
    release(hostSuites_, segmentSuite_, kPrSDKVideoSegmentSuite, 9);
}

prSuiteError TolvarColorGPU::Initialize(PrGPUFilterInstance* instance) {
    if (instance == nullptr) return suiteError_Fail;
    hostSuites_ = instance->piSuites;
    deviceIndex_ = instance->inDeviceIndex;
    timeline_ = instance->inTimelineID;
    node_ = instance->inNodeID;

    deviceSuite_ = acquire<PrSDKGPUDeviceSuite>(hostSuites_, kPrSDKGPUDeviceSuite, 2);
    imageSuite_ = acquire<PrSDKGPUImageProcessingSuite>(hostSuites_, kPrSDKGPUImageProcessingSuite, 1);
    memorySuite_ = acquire<PrSDKMemoryManagerSuite>(hostSuites_, kPrSDKMemoryManagerSuite, 4);
    pixelSuite_ = acquire<PrSDKPPixSuite>(hostSuites_, kPrSDKPPixSuite, 1);
    pixelSuite2_ = acquire<PrSDKPPix2Suite>(hostSuites_, kPrSDKPPix2Suite, 3);
    transitionSuite_ = acquire<PrSDKTransitionSuite>(hostSuites_, kPrSDKTransitionSuite, 2);
    segmentSuite_ = acquire<PrSDKVideoSegmentSuite>(hostSuites_, kPrSDKVideoSegmentSuite, 9);
    if (deviceSuite_ != nullptr && deviceSuite_->GetDeviceInfo != nullptr)
        deviceSuite_->GetDeviceInfo(kDeviceSuiteVersion, deviceIndex_, &device_);

    // Only these three suites are required. The image, memory, second pixel and transition suites
    // may be null without the instance being refused.
    if (deviceSuite_ == nullptr || pixelSuite_ == nullptr || segmentSuite_ == nullptr ||
        device_.outDeviceFramework != PrGPUDeviceFramework_Metal)
        return suiteError_Fail;
    auto* device = static_cast<card::Device*>(device_.outDeviceHandle);
    // Asking for the kernels now refuses the instance before it is given any frame, instead of
    // failing at the first render.
    if (device == nullptr || kernelsForDevice(*device) == nullptr) {
        logGpu("no: the Metal code did not compile on this card");
        return suiteError_Fail;
    }

    // A control found at another place or with another type would give wrong values, so one
    // mismatch refuses the whole instance. Places count from 1: firstPlace 1 names entry 0 of the
    // control table.
    const MisplacedControls misplaced = misplacedControls(*segmentSuite_, node_);
    if (misplaced.count > 0) {
        logGpu("no: %d controls are not where expected; the first is \"%s\" (place %d), which came as type %d",
               misplaced.count, controlTable()[static_cast<size_t>(misplaced.firstPlace - 1)].name.c_str(),
               misplaced.firstPlace, misplaced.firstType);
        return suiteError_Fail;
    }
    // Set only once every check has passed.
    instance->outIsRealtime = 1;
    logGpu("yes: an instance on the graphics card");
    return suiteError_NoError;
}

prSuiteError TolvarColorGPU::Render(const PrGPUFilterRenderParams* params, const PPixHand* frames, size_t frameCount,
                                    PPixHand* outFrame) {
    try {
        // Only the first frame is used, so further ones are neither checked nor read.
        if (params == nullptr || frames == nullptr || frameCount < 1 || frames[0] == nullptr) return suiteError_Fail;
        const prSuiteError result = renderFrame(*params, frames[0]);
        // Rendered in place: the output is the first frame.
        if (result == suiteError_NoError && outFrame != nullptr) *outFrame = frames[0];
        return result;
    } catch (...) {
        return suiteError_Fail;
    }
}

std::shared_ptr<const PreparedSettings> TolvarColorGPU::settingsFor(const ControlValues& values, int width, int height,
                                                                   float scale) {
    // No layer record here: the frame size comes from the render size, the scale as thousandths.
    HostGeometry geometry;
    // Rounds to the nearest thousandth: a scale of 0.5 becomes 500/1000, and one third becomes
    // 333/1000. The same factor serves both directions.
    const auto thousandths = static_cast<int32_t>(std::lround(static_cast<double>(scale) * 1000));
    geometry.downsampleX = geometry.downsampleY = DownsampleFactor{thousandths, 1000};
    return settings_.prepare(geometry, values, width, height);
}

prSuiteError TolvarColorGPU::renderFrame(const PrGPUFilterRenderParams& params, PPixHand handle) {
    if (deviceSuite_ == nullptr || pixelSuite_ == nullptr || segmentSuite_ == nullptr) return suiteError_Fail;
    // These start at zero so that a missing suite function leaves values the checks below refuse:
    // null memory, an empty size or a pitch of 0.
    void* memory = nullptr;
    PrPixelFormat format = 0;
    prRect bounds{};
    int32_t rowBytes = 0;
    if (deviceSuite_->GetGPUPPixData == nullptr || deviceSuite_->GetGPUPPixData(handle, &memory) != suiteError_NoError)
        memory = nullptr;
    if (pixelSuite_->GetPixelFormat != nullptr) pixelSuite_->GetPixelFormat(handle, &format);
    if (pixelSuite_->GetBounds != nullptr) pixelSuite_->GetBounds(handle, &bounds);
    if (pixelSuite_->GetRowBytes != nullptr) pixelSuite_->GetRowBytes(handle, &rowBytes);
    const int width = bounds.right - bounds.left;
    const int height = bounds.bottom - bounds.top;

    const bool isHalf = format == PrPixelFormat_GPU_BGRA_4444_16f;
    if (memory == nullptr || width < 1 || height < 1 || (format != PrPixelFormat_GPU_BGRA_4444_32f && !isHalf)) {
        logGpu("no: a frame of a kind not known here (format %d, %d x %d)", format, width, height);
        return suiteError_Fail;
    }
    // Rows may run bottom-up (negative row bytes); their length is the same either way.
    const int64_t pitch = std::llabs(static_cast<int64_t>(rowBytes)) / (isHalf ? 8 : 16);
    // The pitch counts pixels, at 8 bytes for half floats and 16 for full ones. A full-float row
    // of -30976 bytes gives 1936, enough for a width of 1920. A shorter pitch than the width would
    // make rows overlap.
    if (pitch < width) return suiteError_Fail;

    auto* device = static_cast<card::Device*>(device_.outDeviceHandle);
    auto* queue = static_cast<card::CommandQueue*>(device_.outCommandQueueHandle);
    if (device == nullptr || queue == nullptr) return suiteError_Fail;
    // Held until the frame is done, so one instance renders one frame at a time. settingsFor and
    // firstFrame change members without taking this lock themselves.
    const std::lock_guard<std::mutex> hold(frameLock_);

    float scale = params.inDownsampleFactorX > 0 ? params.inDownsampleFactorX : 1.0f;
    // A factor above 1 is taken as a divisor: 2 becomes 0.5, while 0.5 stays. Zero or a negative
    // factor has already become 1.
    if (scale > 1) scale = 1 / scale;
    // Carries both the unsigned pitch in pixels and the signed rowBytes, whose sign still tells
    // which way the rows run.
    const CardFrame frame{device, queue, lentBuffer(memory), width, height, static_cast<int>(pitch), rowBytes,
                          isHalf, scale, &params};

    FrameRequest request;  // the pixels stay on the card: the renderer hands them to the steps
    request.time = static_cast<double>(params.inClipTime);
    request.layout = PixelLayout::Bgra32f;
    // Input and output are the same buffer because the frame is rendered in place. The pointer is
    // null, so only the width and height can be used from here.
    request.input = request.output = FrameBuffer{nullptr, 0, width, height};
    CardFrameRenderer renderer(*this, frame);
    // The controls are read at the same clip time as the request, so animated values match the
    // frame. Any status but Rendered becomes a failure, and Render then leaves outFrame unset.
    const FrameOutcome outcome =
        renderFrameOnRoad(request, readPremiereControls(*segmentSuite_, node_, params.inClipTime), renderer);
    return outcome.status == FrameStatus::Rendered ? suiteError_NoError : suiteError_Fail;
}

}  // namespace tcpr
