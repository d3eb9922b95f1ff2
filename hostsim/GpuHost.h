// Premiere Pro's GPU filter host on the software graphics card: makes a device and its command queue, calls
// xGPUFilterEntry, creates filter instances on the device, hands them frames that live in card buffers,
// serves the control values through the segment suite and waits for the queue before a frame is read.
#pragma once

#include "hostsim/Host.h"
#include "hostsim/HostRender.h"
#include "platform/card/Card.h"
#include "sdk/GpuFilter.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace hostsim {

// A frame in a card buffer, four floats per pixel (blue, green, red, alpha) as 32-bit or 16-bit floats.
// Bottom-up frames report negative row bytes and keep their top row last in memory.
class CardFrame {
public:
    CardFrame(tolvar::card::Device& device, PrPixelFormat format, int width, int height, bool bottomUp = false,
              int rowPaddingPixels = 0);

    PrPixelFormat format() const { return format_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int32_t rowBytes() const { return bottomUp_ ? -rowBytes_ : rowBytes_; }
    const tolvar::card::BufferRef& buffer() const { return buffer_; }
    PPixHand handle() { return reinterpret_cast<PPixHand>(this); }
    static CardFrame* of(PPixHand handle) { return reinterpret_cast<CardFrame*>(handle); }

    // Pixels by meaning; 16-bit frames round to the nearest half on the way in. Read only after the queue
    // has finished the frame's work.
    void set(int x, int y, const Rgba& colour);
    Rgba get(int x, int y) const;
    // From and into a Premiere Pro 32-bit float world of the same size.
    void load(const World& world);
    void store(World& world) const;

    // What the device suite reports for the frame's card memory: the buffer, unless told otherwise.
    bool withoutMemory = false;

private:
    float* at(int x, int y) const;  // 32-bit frames
    _Float16* halfAt(int x, int y) const;
    size_t offsetOf(int x, int y, size_t pixelBytes) const;

    tolvar::card::BufferRef buffer_;
    PrPixelFormat format_;
    int width_, height_;
    int32_t rowBytes_;
    bool bottomUp_;
};

// What the render parameters say about the frame.
struct GpuRenderCall {
    PrTime clipTime = 0;
    int32_t quality = 1;
    float downsampleX = 1, downsampleY = 1;
};

class GpuHost {
public:
    // A Premiere Pro host (registration, GLOBAL_SETUP, PARAMS_SETUP run at once, which give the parameter
    // list the segment suite serves) with one device. kernels false: the device cannot compile the effect's
    // kernels.
    explicit GpuHost(bool kernels = true, const std::string& modulePath = Module::builtPath());
    ~GpuHost();
    GpuHost(const GpuHost&) = delete;
    GpuHost& operator=(const GpuHost&) = delete;

    Host& effectHost() { return host_; }
    tolvar::card::Device& device() { return *device_; }
    tolvar::card::CommandQueue& queue() { return *queue_; }

    // xGPUFilterEntry as called; start() calls it for filter 0 at start-up and keeps the callbacks.
    prSuiteError entry(int32_t* index, prBool startup, PrGPUFilter* filter, PrGPUFilterInfo* info);
    prSuiteError start();

    // CreateInstance on the device; one instance at a time. dispose() is also done by the destructor.
    prSuiteError createInstance();
    prSuiteError dispose();
    PrGPUFilterInstance& instance() { return instance_; }
    bool hasFilterObject() const { return instance_.ioPrivatePluginData != nullptr; }

    // Renders the frame through the filter and waits for the queue to finish before returning.
    prSuiteError render(CardFrame& frame, const GpuRenderCall& call = {});
    PPixHand lastOutFrame = nullptr;

    // Control values by key, in the parameter list the segment suite serves.
    void setValue(const std::string& key, double value) { host_.setValue(key, value); }
    // The segment suite delivers this slider as a 32-bit integer, as a host that took it for one would.
    void deliverAsInteger(const std::string& key) { asInteger_.insert(host_.indexOf(key)); }
    // The segment suite throws a C++ exception at its next call, as a failing host's code might.
    bool segmentSuiteThrows = false;
    // The times the segment suite was asked for values.
    std::set<PrTime> paramTimes;

    void withholdSuite(const std::string& name) { withheld_.insert(name); }
    int acquired(const std::string& name) const;
    int released(const std::string& name) const;

private:
    friend struct GpuSuiteCallbacks;

    Host host_;
    std::unique_ptr<tolvar::card::Device> device_;
    std::shared_ptr<tolvar::card::CommandQueue> queue_;
    SPBasicSuite basic_{};
    PrGPUFilter filter_{};
    PrGPUFilterInstance instance_{};
    std::set<int> asInteger_;
    std::set<std::string> withheld_;
    std::map<std::string, std::pair<int, int>> suiteCounts_;
};

// Waits until the queue has run every command buffer committed to it so far.
void finishQueue(tolvar::card::CommandQueue& queue);

}  // namespace hostsim
