// The Premiere Pro GPU filter's instance: one object per effect instance on a graphics device, rendering frames
// that already live on the card in place, along the same frame road as the effect-interface render.
#pragma once

#include "controls/ControlValues.h"
#include "processor/PreparedSettings.h"
#include "sdk/GpuFilter.h"

#include <memory>
#include <mutex>
#include <utility>

namespace tcpr {

class TolvarColorGPU : public PrGPUFilterBase {
public:
    TolvarColorGPU() = default;
    ~TolvarColorGPU() override;
    TolvarColorGPU(const TolvarColorGPU&) = delete;
    TolvarColorGPU& operator=(const TolvarColorGPU&) = delete;

    // Acquires the suites, checks the device and the host's parameters; 0 or suiteError_Fail.
    prSuiteError Initialize(PrGPUFilterInstance* instance) override;
    // Neither is provided: suiteError_NotImplemented, with no side effect.
    prSuiteError GetFrameDependencies(const PrGPUFilterRenderParams*, int32_t*, PrGPUFilterFrameDependency*) override {
        return suiteError_NotImplemented;
    }
    prSuiteError Precompute(const PrGPUFilterRenderParams*, int32_t, PPixHand) override {
        return suiteError_NotImplemented;
    }
    // Renders the first frame in place; 0 or suiteError_Fail, never an exception.
    prSuiteError Render(const PrGPUFilterRenderParams* params, const PPixHand* frames, size_t frameCount,
                        PPixHand* outFrame) override;

    // The frame's settings: the kept ones while the controls, size and scale are those of the last frame and
    // its LUT files are unchanged; else new ones, kept for the next frame. Null only when memory runs out.
    std::shared_ptr<const tolvar::PreparedSettings> settingsFor(const tolvar::ControlValues& values, int width,
                                                                int height, float scale);

    // True on the instance's first frame only, whose size and kind the card log records.
    bool firstFrame() { return !std::exchange(logged_, true); }

private:
    prSuiteError renderFrame(const PrGPUFilterRenderParams& params, PPixHand handle);
    void releaseSuites();

    const PrSDKGPUDeviceSuite* deviceSuite_ = nullptr;
    const PrSDKGPUImageProcessingSuite* imageSuite_ = nullptr;
    const PrSDKMemoryManagerSuite* memorySuite_ = nullptr;
    const PrSDKPPixSuite* pixelSuite_ = nullptr;
    const PrSDKPPix2Suite* pixelSuite2_ = nullptr;
    const PrSDKTransitionSuite* transitionSuite_ = nullptr;
    const PrSDKVideoSegmentSuite* segmentSuite_ = nullptr;
    SPBasicSuite* hostSuites_ = nullptr;
    int32_t timeline_ = 0;
    int32_t node_ = 0;
    uint32_t deviceIndex_ = 0;
    PrGPUDeviceInfo device_{};

    std::mutex frameLock_;
    tolvar::SettingsKeeper settings_{1};
    bool logged_ = false;
};

}  // namespace tcpr
