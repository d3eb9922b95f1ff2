/*
 * Runs the effect on frames that already lie in the graphics card's memory, one filter object per
 * host instance. The entry function hands the host a table of callbacks; creation checks the card
 * and the controls, and each render wraps the host's buffer in a Frame, reads the controls and
 * sends both down the common frame road through CardFrameRenderer. The result is written over the
 * input. Prepared settings are cached in the filter object and guarded by its frame lock, so
 * frames of one instance take turns.
 */
#include "host/GpuFilter.h"

#include "diagnostics/Log.h"
#include "gpu/Dispatcher.h"
#include "host/CardReference.h"
#include "host/Frame.h"
#include "platform/card/Card.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

namespace tcpr {

using namespace tolvar;

namespace {

// The acquire and release calls for the device suite carry the same number as a literal; change
// them together.
constexpr uint32_t kDeviceSuiteVersion = 2;
constexpr double kNeverSeen = -1e300;  // a stored value no control holds, so the first frame counts as changed

bool isSlider(const ControlRecord& record) { return record.kind == ControlKind::Slider; }
bool isCheckbox(const ControlRecord& record) { return record.kind == ControlKind::Checkbox; }

// A parameter value as a number, whatever type it came as.
double numberOf(const PrParam& param) {
    switch (param.mType) {
        case kPrParamType_Int8: return param.mInt8;
        case kPrParamType_Int16: return param.mInt16;
        case kPrParamType_Int32: return param.mInt32;
        case kPrParamType_Int64: return static_cast<double>(param.mInt64);
        case kPrParamType_Float32: return param.mFloat32;
        case kPrParamType_Float64: return param.mFloat64;
        case kPrParamType_Bool: return param.mBool != 0 ? 1 : 0;
    }
    // A type not listed above reads as 0, which for a checkbox means off.
    return 0;
}

template <typename Suite>
const Suite* acquire(SPBasicSuite* basic, const char* name, A_long version) {
    // Null is the one answer for every failure, so callers test the pointer alone. A suite
    // obtained here must be given back through release with the same name and version.
    if (basic == nullptr || basic->AcquireSuite == nullptr) return nullptr;
    const void* suite = nullptr;
    if (basic->AcquireSuite(name, version, &suite) != 0) return nullptr;
    return static_cast<const Suite*>(suite);
}

template <typename Suite>
void release(SPBasicSuite* basic, const Suite*& suite, const char* name, A_long version) {
    if (suite != nullptr && basic != nullptr && basic->ReleaseSuite != nullptr) basic->ReleaseSuite(name, version);
    // The pointer is taken by reference and cleared, so a second release of the same suite does
    // nothing.
    suite = nullptr;
}

// The host's card buffer, lent for the call: the host keeps it alive until its queue has run the frame's work.
card::BufferRef lentBuffer(void* memory) {
    // The empty owner makes this a reference that counts nothing and never frees the buffer. It
    // must not be kept beyond the call.
    return card::BufferRef(std::shared_ptr<card::Buffer>(), static_cast<card::Buffer*>(memory));
}

}  // namespace

// One frame on the card as the road's steps need it.
struct TolvarColorGPU::Frame {
    card::Device* device;
    card::CommandQueue* queue;
    card::BufferRef buffer;
    // The pitch is the length of a row in pixels, padding included, and is never below the width.
    int width, height, pitch;
    // Kept as the host gave it, sign included, for the log; the arithmetic uses pitch.
    int32_t rowBytes;
    bool isHalf;
    // Greater than 0 and at most 1: renderFrame turns other factors into this range.
    float scale;
    // Borrowed from the host's render call and valid only while it lasts.
    const PrGPUFilterRenderParams* params;
};

// The card as the renderer of the frame road: settings kept per instance, the frame rendered in place without
// waiting, pictures read back from the card, the comparison view composed on it.
class CardFrameRenderer final : public FrameRenderer {
public:
    // Both arguments are kept by reference, so the filter and the frame must outlive the renderer;
    // renderFrame declares the frame first for that reason.
    CardFrameRenderer(TolvarColorGPU& filter, const TolvarColorGPU::Frame& frame) : filter_(filter), frame_(frame) {}

    const char* logSource() const override { return "card"; }

    std::shared_ptr<const PreparedSettings> prepare(const FrameRequest&, const ControlValues& values) override {
        // The request is ignored because the size and scale of a card frame come from frame_. The
        // call changes the filter's cache and relies on the lock renderFrame holds.
        auto prepared = filter_.settingsFor(values, frame_.width, frame_.height, frame_.scale);
        // The frame's shape is logged once per instance, not once per frame.
        if (!filter_.logged_) {
            filter_.logged_ = true;
            const PrGPUFilterRenderParams& p = *frame_.params;
            logGpu("a frame: %d x %d, a row is %d pixels (row bytes %d), %s floats, quality %d, downsample %.3f x %.3f, "
                   "render size %u x %u, buffer %lu bytes",
                   frame_.width, frame_.height, frame_.pitch, frame_.rowBytes, frame_.isHalf ? "16-bit" : "32-bit",
                   p.inRenderQuality, static_cast<double>(p.inDownsampleFactorX),
                   static_cast<double>(p.inDownsampleFactorY), p.inRenderWidth, p.inRenderHeight,
                   static_cast<unsigned long>(frame_.buffer->length()));
        }
        return prepared;
    }

    FrameStatus render(const PreparedSettings& prepared, RenderPath path, const FrameRequest&,
                       FrameCompanion&) override {
        if (path == RenderPath::Copy) return FrameStatus::Rendered;  // the frame stays as it came
        const CardFrameShape shape{frame_.width, frame_.height, frame_.width, frame_.height,
                                   frame_.pitch, frame_.pitch, frame_.isHalf};
        return renderOnCard(*frame_.device, frame_.queue, prepared.settings(), frame_.buffer, frame_.buffer, shape,
                            false)
                   ? FrameStatus::Rendered
                   : FrameStatus::Failed;
    }

    // The queue runs command buffers in order, so a read-back before the render sees the frame as it came in
    // and one after sees it rendered.
    std::optional<FramePicture> incomingPicture(const FrameRequest&) override { return readBack(); }
    std::optional<FramePicture> renderedPicture(const FrameRequest&) override { return readBack(); }

    // The road calls this only while companion.reference is set, so it is dereferenced without a
    // test. Unlike the CPU version, a failure here is passed on and fails the frame.
    bool composeComparison(const FrameRequest&, FrameCompanion& companion) override {
        return compareOnCard(*frame_.device, frame_.queue, frame_.buffer, frame_.pitch, frame_.width, frame_.height,
                             frame_.isHalf, cardReferenceOf(*companion.reference), false);
    }

private:
    // Copies the frame into memory the CPU can read, waits for the card, then repacks the rows
    // without padding as 32-bit floats. It stalls the calling thread, so it belongs only where a
    // picture is really needed. Every failure gives nothing instead of an error, and the frame
    // itself goes on.
    std::optional<FramePicture> readBack() const {
        // A pixel has four channels of 2 or 4 bytes each.
        const size_t pixelBytes = frame_.isHalf ? 8 : 16;
        // Widening before the multiplication keeps large frames from overflowing an int. A pitch
        // of 2048 and a height of 1080 at 16 bytes give 35,389,440 bytes.
        const size_t bytes = static_cast<size_t>(frame_.pitch) * static_cast<size_t>(frame_.height) * pixelBytes;
        // The blit copies whole rows, padding included, so a shorter buffer would be read past its
        // end.
        if (frame_.buffer->length() < bytes) return std::nullopt;
        const card::BufferRef copy = frame_.device->newBuffer(bytes, card::StorageMode::Shared);
        // Each object is asked for only if the one before it exists, so the single test of blit
        // below covers all three.
        const std::shared_ptr<card::CommandBuffer> commands = copy ? frame_.queue->commandBuffer() : nullptr;
        const std::shared_ptr<card::BlitCommandEncoder> blit = commands ? commands->blitCommandEncoder() : nullptr;
        if (!blit) return std::nullopt;
        blit->copyFromBuffer(frame_.buffer, 0, copy, 0, bytes);
        blit->endEncoding();
        commands->commit();
        // The copy's contents are defined only once the card has finished, so this wait must come
        // before the rows are read.
        commands->waitUntilCompleted();
        if (commands->status() == card::CommandBufferStatus::Error) return std::nullopt;

        FramePicture picture;
        const size_t values = static_cast<size_t>(frame_.width) * 4;
        picture.copy.resize(values * static_cast<size_t>(frame_.height));
        for (int y = 0; y < frame_.height; ++y) {
            float* to = picture.copy.data() + values * static_cast<size_t>(y);
            // Counted in channel values, not bytes, since it is added to a typed pointer: with a
            // pitch of 2048, row 2 starts at value 16384.
            const size_t rowStart = static_cast<size_t>(frame_.pitch) * 4 * static_cast<size_t>(y);
            if (frame_.isHalf) {
                // Half floats are widened one by one, so the picture holds 32-bit floats whichever
                // format the card used.
                const _Float16* from = static_cast<const _Float16*>(copy->contents()) + rowStart;
                for (size_t i = 0; i < values; ++i) to[i] = static_cast<float>(from[i]);
            } else {
                std::memcpy(to, static_cast<const float*>(copy->contents()) + rowStart, values * sizeof(float));
            }
        }
        // The stride is that of the packed copy, 16 bytes times the width, and not the card's
        // pitch.
        picture.view = FrameView{picture.copy.data(), static_cast<ptrdiff_t>(values * sizeof(float)),
                                 frame_.width,        frame_.height,
                                 true,                2,
                                 1,                   0,
                                 3};
        // The view points into picture.copy. Moving the picture keeps the vector's storage and so
        // the view; copying it would leave the new view pointing at the old picture's pixels.
        return picture;
    }

    TolvarColorGPU& filter_;
    const TolvarColorGPU::Frame& frame_;
};

TolvarColorGPU::TolvarColorGPU() { lastValues_.byIndex.fill(kNeverSeen); }

// Also runs when Initialize fails, as createInstance then destroys the filter, so suites acquired
// before the failure are given back here.
TolvarColorGPU::~TolvarColorGPU() { releaseSuites(); }

void TolvarColorGPU::releaseSuites() {
    // Names and versions must match the acquire calls in Initialize pair by pair.
    release(hostSuites_, deviceSuite_, kPrSDKGPUDeviceSuite, 2);
    release(hostSuites_, imageSuite_, kPrSDKGPUImageProcessingSuite, 1);
    release(hostSuites_, memorySuite_, kPrSDKMemoryManagerSuite, 4);
    release(hostSuites_, pixelSuite_, kPrSDKPPixSuite, 1);
    release(hostSuites_, pixelSuite2_, kPrSDKPPix2Suite, 3);
    release(hostSuites_, transitionSuite_, kPrSDKTransitionSuite, 2);
    release(hostSuites_, segmentSuite_, kPrSDKVideoSegmentSuite, 9);
}

// Decides whether this instance may run on the card: it collects the suites, checks the device and
// its kernels, then compares the host's parameters with the control table. A failure returns at
// once and leaves the cleanup to the destructor.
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

    // Only these three suites are required; the image, memory, second pixel and transition suites
    // may be null, so code that uses them has to test first.
    if (deviceSuite_ == nullptr || pixelSuite_ == nullptr || segmentSuite_ == nullptr ||
        device_.outDeviceFramework != PrGPUDeviceFramework_Metal)
        return suiteError_Fail;
    auto* device = static_cast<card::Device*>(device_.outDeviceHandle);
    // Asking for the kernels now turns down a card that cannot build them before any frame is sent
    // to it.
    if (device == nullptr || kernelsForDevice(*device) == nullptr) {
        logGpu("no: the Metal code did not compile on this card");
        return suiteError_Fail;
    }

    // Every slider and checkbox must come as the type this effect declared it with.
    const std::vector<ControlRecord>& table = controlTable();
    int misplaced = 0, firstPlace = 0, firstType = 0;
    for (size_t j = 0; j < table.size(); ++j) {
        const ControlRecord& record = table[j];
        // Other kinds of control are not checked, but they still take up a place, so j runs over
        // the whole table.
        if (!isSlider(record) && !isCheckbox(record)) continue;
        PrParam param{};
        // Time 0 will do because only the type of the answer matters here, not its value.
        const bool read = segmentSuite_->GetParam(node_, static_cast<int32_t>(j), 0, &param) == suiteError_NoError;
        const bool expected = read && (isSlider(record) ? param.mType == kPrParamType_Float32 ||
                                                              param.mType == kPrParamType_Float64
                                                        : param.mType == kPrParamType_Bool);
        if (expected) continue;
        // Only the first mismatch is remembered while all are counted: mismatches at j = 4 and j =
        // 9 give misplaced = 2 and firstPlace = 5.
        if (misplaced++ == 0) {
            firstPlace = static_cast<int>(j) + 1;
            firstType = read ? param.mType : 0;
        }
    }
    // One mismatch refuses the whole instance, because readControls finds controls by position
    // alone and could take one control's value for another's.
    if (misplaced > 0) {
        logGpu("no: %d controls are not where expected; the first is \"%s\" (place %d), which came as type %d",
               misplaced, table[static_cast<size_t>(firstPlace - 1)].name.c_str(), firstPlace, firstType);
        return suiteError_Fail;
    }
    instance->outIsRealtime = 1;
    logGpu("yes: an instance on the graphics card");
    return suiteError_NoError;
}

prSuiteError TolvarColorGPU::Render(const PrGPUFilterRenderParams* params, const PPixHand* frames, size_t frameCount,
                                    PPixHand* outFrame) {
    try {
        // Only the first frame is used; further ones are ignored.
        if (params == nullptr || frames == nullptr || frameCount < 1 || frames[0] == nullptr) return suiteError_Fail;
        const prSuiteError result = renderFrame(*params, frames[0]);
        // Rendered in place: the output is the first frame.
        if (result == suiteError_NoError && outFrame != nullptr) *outFrame = frames[0];
        return result;
    } catch (...) {
        return suiteError_Fail;
    }
}

// Calls through segmentSuite_ without a test; renderFrame has already checked the pointer.
ControlValues TolvarColorGPU::readControls(PrTime time) const {
    const std::vector<ControlRecord>& table = controlTable();
    ControlValues values;
    for (size_t j = 0; j < table.size(); ++j) {
        const ControlRecord& record = table[j];
        // Controls that are neither slider nor checkbox are stored as 0.
        double value = 0;
        if (isSlider(record) || isCheckbox(record)) {
            PrParam param{};
            value = segmentSuite_->GetParam(node_, static_cast<int32_t>(j), time, &param) == suiteError_NoError
                        ? numberOf(param)
                        : record.defaultValue;
            // Makes the value exactly 0 or 1, whether it came from the host or from the default.
            if (isCheckbox(record)) value = value != 0 ? 1.0 : 0.0;
        }
        // The two numberings differ by one: table entry 4 is asked of the host as parameter 4 but
        // stored at index 5.
        values.byIndex[j + 1] = value;
    }
    return values;
}

// Returns the cached settings while controls, size and scale are unchanged, and builds new ones
// otherwise. It reads and writes the cache without locking, so the caller must hold frameLock_.
std::shared_ptr<const PreparedSettings> TolvarColorGPU::settingsFor(const ControlValues& values, int width, int height,
                                                                   float scale) {
    bool changed = false;
    // The loop does not stop at the first difference: every new value has to be stored, or the
    // next frame would count as changed again.
    for (int index = 1; index < kHostParamCount; ++index) {
        const double value = values.byIndex[index];
        if (!(value == lastValues_.byIndex[index])) {  // a NaN never equals what was stored
            lastValues_.byIndex[index] = value;
            changed = true;
        }
    }
    if (changed || settings_ == nullptr || width != lastWidth_ || height != lastHeight_ || scale != lastScale_) {
        // No layer record here: the frame size comes from the render size, the scale as thousandths.
        HostGeometry geometry;
        // A scale of 0.5 becomes 500/1000 and a third becomes 333/1000. The same factor serves
        // both axes.
        const auto thousandths = static_cast<int32_t>(std::lround(static_cast<double>(scale) * 1000));
        geometry.downsampleX = geometry.downsampleY = DownsampleFactor{thousandths, 1000};
        // Dropped before the new ones are built because lastValues_ is already updated. If
        // construction threw with the old settings still in place, the next frame could find
        // nothing changed and reuse them; a null pointer forces a rebuild.
        settings_.reset();
        settings_ = std::make_shared<PreparedSettings>(geometry, values, width, height);
        lastWidth_ = width;
        lastHeight_ = height;
        lastScale_ = scale;
    } else {
        // LUT files can change while every control stays the same, so reused settings still get
        // this call.
        settings_->refreshLuts();
    }
    return settings_;
}

// Checks the host's frame, describes it as a Frame and runs the road on it. Render has already
// made sure that the handle is not null.
prSuiteError TolvarColorGPU::renderFrame(const PrGPUFilterRenderParams& params, PPixHand handle) {
    if (deviceSuite_ == nullptr || pixelSuite_ == nullptr || segmentSuite_ == nullptr) return suiteError_Fail;
    void* memory = nullptr;
    PrPixelFormat format = 0;
    prRect bounds{};
    int32_t rowBytes = 0;
    if (deviceSuite_->GetGPUPPixData == nullptr || deviceSuite_->GetGPUPPixData(handle, &memory) != suiteError_NoError)
        memory = nullptr;
    // The values start out as zero, so if a getter is missing, the empty bounds or zero row bytes
    // fail the checks below.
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
    // Row bytes of -32768 with 16-byte pixels give a pitch of 2048, enough for a width of 1920. A
    // pitch below the width would make neighbouring rows overlap.
    if (pitch < width) return suiteError_Fail;

    auto* device = static_cast<card::Device*>(device_.outDeviceHandle);
    auto* queue = static_cast<card::CommandQueue*>(device_.outCommandQueueHandle);
    if (device == nullptr || queue == nullptr) return suiteError_Fail;
    // Held until the function returns, as the settings cache and logged_ are used from within the
    // road. Frames refused above never wait for it.
    const std::lock_guard<std::mutex> hold(frameLock_);

    // A zero, negative or NaN factor counts as full size.
    float scale = params.inDownsampleFactorX > 0 ? params.inDownsampleFactorX : 1.0f;
    // A factor above 1 is taken as a divisor, so 2 becomes 0.5.
    if (scale > 1) scale = 1 / scale;
    const Frame frame{device, queue, lentBuffer(memory), width, height, static_cast<int>(pitch), rowBytes, isHalf,
                      scale, &params};

    FrameRequest request;  // the pixels stay on the card: the renderer hands them to the steps
    request.time = static_cast<double>(params.inClipTime);
    request.layout = PixelLayout::Bgra32f;
    // The null pixel pointer works because CardFrameRenderer overrides every default that would
    // read host memory; a new default of that kind needs an override there too.
    request.input = request.output = FrameBuffer{nullptr, 0, width, height};
    CardFrameRenderer renderer(*this, frame);
    const FrameOutcome outcome = renderFrameOnRoad(request, readControls(params.inClipTime), renderer);
    // The host learns only success or failure; running out of memory is not told apart.
    return outcome.status == FrameStatus::Rendered ? suiteError_NoError : suiteError_Fail;
}

}  // namespace tcpr

namespace tolvar {

namespace {

using tcpr::TolvarColorGPU;

// Null for a missing instance and for one without a filter; the callbacks below turn both into an
// error.
TolvarColorGPU* filterIn(const PrGPUFilterInstance* instance) {
    return instance == nullptr ? nullptr : static_cast<TolvarColorGPU*>(instance->ioPrivatePluginData);
}

prSuiteError createInstance(PrGPUFilterInstance* instance) {
    try {
        if (instance == nullptr) return suiteError_InvalidParms;
        // The filter is owned locally until Initialize succeeds, so a refusal or an exception
        // destroys it.
        std::unique_ptr<TolvarColorGPU> filter(new (std::nothrow) TolvarColorGPU());
        if (filter == nullptr) return suiteError_Fail;
        const prSuiteError result = filter->Initialize(instance);
        if (result < 0) return result;
        // From here the instance owns the filter, and disposeInstance is what deletes it.
        instance->ioPrivatePluginData = filter.release();
        return result;
    } catch (...) {
        return suiteError_Fail;
    }
}

prSuiteError disposeInstance(PrGPUFilterInstance* instance) {
    if (instance == nullptr) return suiteError_NoError;
    delete filterIn(instance);
    // Cleared so that a later callback or a second dispose finds no filter instead of a dangling
    // pointer.
    instance->ioPrivatePluginData = nullptr;
    return suiteError_NoError;
}

prSuiteError getFrameDependencies(PrGPUFilterInstance* instance, const PrGPUFilterRenderParams* params,
                                  int32_t* queryIndex, PrGPUFilterFrameDependency* requirements) {
    TolvarColorGPU* filter = filterIn(instance);
    return filter == nullptr ? suiteError_Fail : filter->GetFrameDependencies(params, queryIndex, requirements);
}

prSuiteError precompute(PrGPUFilterInstance* instance, const PrGPUFilterRenderParams* params, int32_t index,
                        PPixHand frame) {
    TolvarColorGPU* filter = filterIn(instance);
    return filter == nullptr ? suiteError_Fail : filter->Precompute(params, index, frame);
}

prSuiteError render(PrGPUFilterInstance* instance, const PrGPUFilterRenderParams* params, const PPixHand* frames,
                    size_t frameCount, PPixHand* outFrame) {
    TolvarColorGPU* filter = filterIn(instance);
    return filter == nullptr ? suiteError_Fail : filter->Render(params, frames, frameCount, outFrame);
}

}  // namespace

prSuiteError gpuFilterEntry(int32_t* index, prBool startup, PrGPUFilter* filter, PrGPUFilterInfo* info) {
    // A call that is not for startup has nothing to undo here, so it succeeds before the pointers
    // are looked at.
    if (!startup) return suiteError_NoError;
    if (index == nullptr || filter == nullptr || info == nullptr) return suiteError_InvalidParms;
    *filter = PrGPUFilter{createInstance, disposeInstance, getFrameDependencies, precompute, render};
    if (*index > 0) return suiteError_InvalidParms;  // only filter 0 exists
    if (*index < 0) *index += 1;
    info->outInterfaceVersion = 2;
    std::memset(info->outMatchName, 0, sizeof info->outMatchName);
    return suiteError_NoError;
}

}  // namespace tolvar
