/*
 * Plays Premiere Pro's GPU side for the filter. GpuHost starts the effect, owns the device and
 * queue, and calls the filter's callbacks; those call back into GpuSuiteCallbacks, which find
 * their host through activeGpuHost. Hence each call into the filter is wrapped in an ActiveScope.
 * The expected order is start, createInstance, render, and render waits for the queue so that
 * CardFrame pixels can be read afterwards.
 */
#include "hostsim/GpuHost.h"

#include "gpu/CardKernels.h"
#include "maths/Samples.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace hostsim {

namespace card = tolvar::card;

namespace {

bool isHalf(PrPixelFormat format) { return format == PrPixelFormat_GPU_BGRA_4444_16f; }

// The suites carry no context, so the host that is calling into the filter answers them.
std::atomic<GpuHost*> activeGpuHost{nullptr};

// Makes a host the one that answers the suites, and puts the previous one back on leaving, also
// when an exception passes through. Nested scopes therefore unwind correctly.
struct ActiveScope {
    explicit ActiveScope(GpuHost* host) : previous(activeGpuHost.exchange(host)) {}
    ~ActiveScope() { activeGpuHost.store(previous); }
    GpuHost* previous;
};

}  // namespace

// Four channels take 8 bytes as halves or 16 as floats, and padding is counted in pixels: a width
// of 100 with 4 pixels of padding gives 832 or 1664 bytes per row. rowBytes_ stays positive here;
// only the accessor negates it for bottom-up frames.
CardFrame::CardFrame(card::Device& device, PrPixelFormat format, int width, int height, bool bottomUp,
                     int rowPaddingPixels)
    : format_(format),
      width_(width),
      height_(height),
      rowBytes_(static_cast<int32_t>((width + rowPaddingPixels) * (isHalf(format) ? 8 : 16))),
      bottomUp_(bottomUp) {
    // Shared storage lets contents() be read and written directly by the CPU code below.
    buffer_ = device.newBuffer(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height), card::StorageMode::Shared);
    if (!buffer_) throw std::runtime_error("the card has no memory for the frame");
}

// Turns a row counted from the top into its place in memory. In a bottom-up frame of height 4, y =
// 0 is memory row 3, so the top row starts three strides in.
size_t CardFrame::offsetOf(int x, int y, size_t pixelBytes) const {
    const int memoryRow = bottomUp_ ? height_ - 1 - y : y;
    return static_cast<size_t>(memoryRow) * static_cast<size_t>(rowBytes_) + static_cast<size_t>(x) * pixelBytes;
}

float* CardFrame::at(int x, int y) const {
    return reinterpret_cast<float*>(static_cast<std::byte*>(buffer_->contents()) + offsetOf(x, y, 16));
}

_Float16* CardFrame::halfAt(int x, int y) const {
    return reinterpret_cast<_Float16*>(static_cast<std::byte*>(buffer_->contents()) + offsetOf(x, y, 8));
}

void CardFrame::set(int x, int y, const Rgba& c) {
    const float values[4] = {c.b, c.g, c.r, c.a};
    if (isHalf(format_)) {
        _Float16* p = halfAt(x, y);
        for (int i = 0; i < 4; ++i) p[i] = static_cast<_Float16>(values[i]);
    } else {
        float* p = at(x, y);
        for (int i = 0; i < 4; ++i) p[i] = values[i];
    }
}

// Picks channels through kBgraOrder, which must agree with the blue, green, red, alpha order that
// set writes.
Rgba CardFrame::get(int x, int y) const {
    float v[4];
    if (isHalf(format_)) {
        const _Float16* p = halfAt(x, y);
        for (int i = 0; i < 4; ++i) v[i] = static_cast<float>(p[i]);
    } else {
        const float* p = at(x, y);
        for (int i = 0; i < 4; ++i) v[i] = p[i];
    }
    const tolvar::ChannelOrder order = tolvar::kBgraOrder;
    return {v[order.red], v[order.green], v[order.blue], v[order.alpha]};
}

void CardFrame::load(const World& world) {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) set(x, y, world.get(x, y));
}

void CardFrame::store(World& world) const {
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) world.set(x, y, get(x, y));
}

// Commits an empty command buffer as a marker and waits for it.
void finishQueue(card::CommandQueue& queue) {
    const std::shared_ptr<card::CommandBuffer> marker = queue.commandBuffer();
    marker->commit();
    marker->waitUntilCompleted();  // buffers run in commit order, so every earlier one has finished
}

// Static functions because the suite tables hold plain function pointers with no room for an
// object. As a friend of GpuHost it reads the host's private state.
struct GpuSuiteCallbacks {
    static GpuHost& host() {
        GpuHost* host = activeGpuHost.load();
        if (host == nullptr) std::abort();  // a suite called outside any call into the filter
        return *host;
    }

    static prSuiteError deviceInfo(uint32_t, uint32_t index, PrGPUDeviceInfo* info) {
        GpuHost& h = host();
        // There is a single device, index 0.
        if (index != 0 || info == nullptr) return suiteError_InvalidParms;
        *info = PrGPUDeviceInfo{};
        info->outDeviceInfoVersion = 2;
        info->outDeviceFramework = PrGPUDeviceFramework_Metal;
        info->outDeviceHandle = h.device_.get();
        info->outCommandQueueHandle = h.queue_.get();
        return suiteError_NoError;
    }
    static prSuiteError frameMemory(PPixHand frame, void** data) {
        CardFrame* f = CardFrame::of(frame);
        *data = f->withoutMemory ? nullptr : f->buffer().get();
        return suiteError_NoError;
    }
    static prSuiteError pixelFormat(PPixHand frame, PrPixelFormat* format) {
        *format = CardFrame::of(frame)->format();
        return suiteError_NoError;
    }
    static prSuiteError bounds(PPixHand frame, prRect* rect) {
        const CardFrame* f = CardFrame::of(frame);
        *rect = prRect{0, 0, static_cast<int16_t>(f->height()), static_cast<int16_t>(f->width())};
        return suiteError_NoError;
    }
    static prSuiteError rowBytes(PPixHand frame, int32_t* bytes) {
        *bytes = CardFrame::of(frame)->rowBytes();
        return suiteError_NoError;
    }

    // Control j (from 0) is host parameter j + 1, typed as the effect declared it.
    static prSuiteError param(int32_t, int32_t index, PrTime time, PrParam* out) {
        GpuHost& h = host();
        if (h.segmentSuiteThrows) {
            // Cleared before throwing, so only one call fails and the next is served normally.
            h.segmentSuiteThrows = false;
            throw std::runtime_error("the segment suite failed");
        }
        // Noted before the index check, so requests for controls that do not exist are recorded as
        // well.
        h.paramTimes.insert(time);
        std::vector<PF_ParamDef>& params = h.host_.params();
        const size_t at = static_cast<size_t>(index) + 1;
        // The sign needs its own test: index -1 wraps round to entry 0, which the size test would
        // let through.
        if (index < 0 || at >= params.size()) return suiteError_InvalidParms;
        const PF_ParamDef& def = params[at];
        *out = PrParam{};
        switch (def.param_type) {
            case PF_Param_FLOAT_SLIDER:
                if (h.asInteger_.count(static_cast<int>(at)) != 0) {
                    out->mType = kPrParamType_Int32;
                    // The cast drops the fraction, so 2.7 is delivered as 2.
                    out->mInt32 = static_cast<int32_t>(def.u.fs_d.value);
                } else {
                    out->mType = kPrParamType_Float64;
                    out->mFloat64 = def.u.fs_d.value;
                }
                break;
            case PF_Param_CHECKBOX:
                out->mType = kPrParamType_Bool;
                out->mBool = def.u.bd.value != 0;
                break;
            case PF_Param_POPUP:
                out->mType = kPrParamType_Int32;
                out->mInt32 = def.u.pd.value;
                break;
            // Other kinds succeed with an integer 0, the value left by the reset above.
            default: out->mType = kPrParamType_Int32; break;
        }
        return suiteError_NoError;
    }

    static constexpr PrSDKGPUDeviceSuite deviceSuite{deviceInfo, frameMemory};
    static constexpr PrSDKPPixSuite pixelSuite{pixelFormat, bounds, rowBytes};
    static constexpr PrSDKVideoSegmentSuite segmentSuite{param};
    static constexpr int kUncalledSuite = 0;  // the suites the filter keeps but never calls

    // Name and version must both match; a known suite at another version is refused like an
    // unknown one.
    static const void* suiteNamed(const std::string& name, A_long version) {
        if (name == kPrSDKGPUDeviceSuite && version == 2) return &deviceSuite;
        if (name == kPrSDKPPixSuite && version == 1) return &pixelSuite;
        if (name == kPrSDKVideoSegmentSuite && version == 9) return &segmentSuite;
        if ((name == kPrSDKGPUImageProcessingSuite && version == 1) ||
            (name == kPrSDKMemoryManagerSuite && version == 4) || (name == kPrSDKPPix2Suite && version == 3) ||
            (name == kPrSDKTransitionSuite && version == 2))
            return &kUncalledSuite;
        return nullptr;
    }

    // Clears the caller's pointer first, so a refusal leaves null rather than an old value. Only
    // suites actually handed out are counted, which lets acquired and released be compared for
    // balance.
    static SPErr acquire(const char* name, A_long version, const void** suite) {
        GpuHost& h = host();
        *suite = nullptr;
        if (h.withheld_.count(name) != 0) return 1;
        const void* found = suiteNamed(name, version);
        if (found == nullptr) return 1;
        ++h.suiteCounts_[name].first;
        *suite = found;
        return 0;
    }
    static SPErr release(const char* name, A_long) {
        ++host().suiteCounts_[name].second;
        return 0;
    }
};

// The effect host starts first, as its set-up produces the parameters the segment suite serves.
// Without kernels the device gets an empty program list.
GpuHost::GpuHost(bool kernels, const std::string& modulePath) : host_(HostApp::Premiere, modulePath) {
    host_.start();
    std::vector<std::shared_ptr<const card::Program>> programs;
    if (kernels) programs.push_back(tolvar::kernelProgram());
    device_ = std::make_unique<card::Device>(std::move(programs));
    queue_ = device_->newCommandQueue();
    basic_.AcquireSuite = GpuSuiteCallbacks::acquire;
    basic_.ReleaseSuite = GpuSuiteCallbacks::release;
}

// The instance goes first, while device and queue still exist, and the wait lets work it committed
// finish before they are destroyed.
GpuHost::~GpuHost() {
    dispose();
    finishQueue(*queue_);
}

prSuiteError GpuHost::entry(int32_t* index, prBool startup, PrGPUFilter* filter, PrGPUFilterInfo* info) {
    const ActiveScope scope(this);
    return host_.module().gpuFilterEntry(1, index, startup, &basic_, filter, info);
}

prSuiteError GpuHost::start() {
    int32_t index = 0;
    PrGPUFilterInfo info{};
    return entry(&index, 1, &filter_, &info);
}

prSuiteError GpuHost::createInstance() {
    if (filter_.CreateInstance == nullptr) throw std::logic_error("start the filter first");
    // Ends an earlier instance before its record is overwritten; otherwise its private data would
    // be lost without DisposeInstance.
    dispose();
    instance_ = PrGPUFilterInstance{};
    instance_.piSuites = &basic_;
    instance_.inTimelineID = 1;
    instance_.inNodeID = 7;
    instance_.inDeviceIndex = 0;
    const ActiveScope scope(this);
    return filter_.CreateInstance(&instance_);
}

// A non-null piSuites marks an instance to dispose of. Clearing it makes a second call harmless,
// and since createInstance sets it before calling the filter, a failed creation is disposed of
// too.
prSuiteError GpuHost::dispose() {
    if (filter_.DisposeInstance == nullptr || instance_.piSuites == nullptr) return suiteError_NoError;
    const ActiveScope scope(this);
    const prSuiteError result = filter_.DisposeInstance(&instance_);
    instance_.piSuites = nullptr;
    return result;
}

// Clip and sequence time are both set to the call's clip time, so the filter sees no offset
// between them.
prSuiteError GpuHost::render(CardFrame& frame, const GpuRenderCall& call) {
    PrGPUFilterRenderParams params{};
    params.inClipTime = call.clipTime;
    params.inSequenceTime = call.clipTime;
    params.inRenderQuality = call.quality;
    params.inDownsampleFactorX = call.downsampleX;
    params.inDownsampleFactorY = call.downsampleY;
    params.inRenderWidth = static_cast<uint32_t>(frame.width());
    params.inRenderHeight = static_cast<uint32_t>(frame.height());
    const PPixHand frames[1] = {frame.handle()};
    // Reset so that a frame from an earlier render cannot pass for this one's result.
    lastOutFrame = nullptr;
    prSuiteError result;
    {
        const ActiveScope scope(this);
        result = filter_.Render(&instance_, &params, frames, 1, &lastOutFrame);
    }
    // Waits even when Render reports an error, because work may have been committed before it
    // failed.
    finishQueue(*queue_);
    return result;
}

// A name never acquired or released has no entry and counts as 0; the lookup adds none.
int GpuHost::acquired(const std::string& name) const {
    const auto found = suiteCounts_.find(name);
    return found == suiteCounts_.end() ? 0 : found->second.first;
}

int GpuHost::released(const std::string& name) const {
    const auto found = suiteCounts_.find(name);
    return found == suiteCounts_.end() ? 0 : found->second.second;
}

}  // namespace hostsim
