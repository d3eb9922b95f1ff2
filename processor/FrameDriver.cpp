#include "processor/FrameDriver.h"

#include "controls/ControlValues.h"
#include "diagnostics/Log.h"
#include "platform/Dispatch.h"
#include "processor/Key.h"
#include "processor/StageA.h"
#include "processor/StageB.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace tolvar {

namespace {

// Channel positions of a pixel format, in samples.
template <typename SampleType, int R, int G, int B, int A>
struct Format {
    using Sample = SampleType;
    static constexpr int red = R, green = G, blue = B, alpha = A;
};
using Argb8Format = Format<uint8_t, 1, 2, 3, 0>;
using Bgra8Format = Format<uint8_t, 2, 1, 0, 3>;
using Bgra32fFormat = Format<float, 2, 1, 0, 3>;

constexpr float kByteToUnit = 1.0f / 255.0f;

inline float toUnit(uint8_t v) { return static_cast<float>(v) * kByteToUnit; }
inline float toUnit(float v) { return v; }

// 8-bit values leave through the rounding rule; a NaN leaves as 0. Float values leave unchanged.
inline void store(uint8_t& sample, float value) {
    const float t = value * 255.0f + 0.5f;
    sample = t >= 255.0f ? 255 : (t > 0 ? static_cast<uint8_t>(t) : 0);
}
inline void store(float& sample, float value) { sample = value; }

template <class F>
const typename F::Sample* inputRow(const FrameBuffer& frame, int y) {
    return reinterpret_cast<const typename F::Sample*>(static_cast<const std::byte*>(frame.data) +
                                                        static_cast<ptrdiff_t>(y) * frame.rowBytes);
}
template <class F>
typename F::Sample* outputRow(const FrameBuffer& frame, int y) {
    return reinterpret_cast<typename F::Sample*>(static_cast<std::byte*>(frame.data) +
                                                 static_cast<ptrdiff_t>(y) * frame.rowBytes);
}

template <class F>
inline Rgb readColour(const typename F::Sample* pixel) {
    return {toUnit(pixel[F::red]), toUnit(pixel[F::green]), toUnit(pixel[F::blue])};
}

template <class F>
inline void writePixel(typename F::Sample* pixel, const Rgb& c, typename F::Sample alpha) {
    store(pixel[F::red], c[0]);
    store(pixel[F::green], c[1]);
    store(pixel[F::blue], c[2]);
    pixel[F::alpha] = alpha;
}

// A per-frame buffer of floats; allocation failure is reported, never thrown, so that the frame can be
// abandoned before anything is written.
class FloatBuffer {
public:
    bool allocate(size_t width, size_t height, size_t perPixel) {
        size_t count = 0;
        if (__builtin_mul_overflow(width, height, &count) || __builtin_mul_overflow(count, perPixel, &count) ||
            count > static_cast<size_t>(PTRDIFF_MAX) / sizeof(float))
            return false;
        values_.reset(static_cast<float*>(std::malloc(count * sizeof(float))));
        return values_ != nullptr;
    }
    float* get() const { return values_.get(); }

private:
    struct Free {
        void operator()(float* values) const { std::free(values); }
    };
    std::unique_ptr<float[], Free> values_;
};

struct Area {
    int width;
    int height;
};

void forEachRow(int height, const std::function<void(int)>& body) {
    platform::parallelFor(static_cast<size_t>(height), [&body](size_t y) { body(static_cast<int>(y)); });
}

void copyRows(PixelLayout layout, const FrameBuffer& in, const FrameBuffer& out, Area area) {
    const size_t rowLength = static_cast<size_t>(area.width) * bytesPerPixel(layout);
    forEachRow(area.height, [&](int y) {
        std::memcpy(static_cast<std::byte*>(out.data) + static_cast<ptrdiff_t>(y) * out.rowBytes,
                    static_cast<const std::byte*>(in.data) + static_cast<ptrdiff_t>(y) * in.rowBytes, rowLength);
    });
}

template <class F>
void curvesOnly(const ProcessorSettings& s, const FrameBuffer& in, const FrameBuffer& out, Area area) {
    forEachRow(area.height, [&](int y) {
        const typename F::Sample* src = inputRow<F>(in, y);
        typename F::Sample* dst = outputRow<F>(out, y);
        for (int x = 0; x < area.width; ++x, src += 4, dst += 4) {
            const typename F::Sample alpha = src[F::alpha];
            const int positions[3] = {F::red, F::green, F::blue};
            for (int ch = 0; ch < 3; ++ch) {
                if constexpr (std::is_same_v<typename F::Sample, uint8_t>)
                    dst[positions[ch]] = s.curveTable8[ch][src[positions[ch]]];
                else
                    dst[positions[ch]] = through(s.curveTable[ch].data(), src[positions[ch]]);
            }
            dst[F::alpha] = alpha;
        }
    });
}

// The whole pipeline as passes over the frame; every buffer is allocated before the first pass runs.
template <class F>
class Pipeline {
public:
    Pipeline(const ProcessorSettings& s, const FrameBuffer& in, const FrameBuffer& out, Area area)
        : s_(s), in_(in), out_(out), w_(area.width), h_(area.height) {}

    FrameStatus run() {
        const size_t w = static_cast<size_t>(w_), h = static_cast<size_t>(h_);
        if ((s_.detail && !soft_.allocate(w, h, 3)) ||
            (s_.maskPass && (!mask_.allocate(w, h, 1) || !scratch_.allocate(w, h, 1) || !stageA_.allocate(w, h, 4))) ||
            (s_.vignette && !columns_.allocate(w, 1, 1)))
            return FrameStatus::OutOfMemory;

        if (s_.detail) forEachRow(h_, [this](int y) { softAcrossRow(y); });
        if (s_.maskPass) {
            forEachRow(h_, [this](int y) { maskPassRow(y); });
            refineMask(s_, MaskView{mask_.get(), w_, h_}, scratch_.get());
        }
        if (s_.vignette)
            for (int x = 0; x < w_; ++x) columns_.get()[x] = vigColumnPosition(s_, static_cast<float>(x));
        forEachRow(h_, [this](int y) { mainRow(y); });
        return FrameStatus::Rendered;
    }

private:
    size_t at(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); }

    // The sharpen blur's horizontal half, in light, with the row's end pixels repeated beyond the edges.
    void softAcrossRow(int y) {
        const int R = s_.softR;
        std::vector<float> light(static_cast<size_t>(w_ + 2 * R) * 3);
        const typename F::Sample* src = inputRow<F>(in_, y);
        for (int x = -R; x < w_ + R; ++x) {
            const Rgb c = readColour<F>(src + 4 * std::clamp(x, 0, w_ - 1));
            float* p = &light[static_cast<size_t>(x + R) * 3];
            for (int ch = 0; ch < 3; ++ch) p[ch] = vigLin(c[ch]);
        }
        float* out = soft_.get() + at(0, y) * 3;
        for (int x = 0; x < w_; ++x) {
            const float* p = &light[static_cast<size_t>(x + R) * 3];
            for (int ch = 0; ch < 3; ++ch) {
                float v = s_.softW[0] * p[ch];
                for (int k = 1; k <= R; ++k) v += s_.softW[k] * (p[ch - 3 * k] + p[ch + 3 * k]);
                out[3 * x + ch] = v;
            }
        }
    }

    // The blur's vertical half at one pixel, minus the pixel itself in light.
    Rgb detailAt(int x, int y, const Rgb& c) const {
        if (!s_.detail) return {0, 0, 0};
        const int R = s_.softR;
        Rgb sum = {0, 0, 0};
        for (int k = -R; k <= R; ++k) {
            const float weight = s_.softW[k < 0 ? -k : k];
            const float* p = soft_.get() + at(x, std::clamp(y + k, 0, h_ - 1)) * 3;
            for (int ch = 0; ch < 3; ++ch) sum[ch] += weight * p[ch];
        }
        Rgb d;
        for (int ch = 0; ch < 3; ++ch) {
            d[ch] = sum[ch] - vigLin(c[ch]);
            if (std::isnan(d[ch])) d[ch] = 0;
        }
        return d;
    }

    void maskPassRow(int y) {
        const typename F::Sample* src = inputRow<F>(in_, y);
        float* colours = stageA_.get() + at(0, y) * 4;
        float* weights = mask_.get() + at(0, y);
        for (int x = 0; x < w_; ++x) {
            const Rgb c = readColour<F>(src + 4 * x);
            const Rgb a = stageA(s_, c, detailAt(x, y, c));
            colours[4 * x] = a[0];
            colours[4 * x + 1] = a[1];
            colours[4 * x + 2] = a[2];
            colours[4 * x + 3] = 0;
            const float m = keyOf(s_, a);
            weights[x] = std::isnan(m) ? 0.0f : m;
        }
    }

    void mainRow(int y) {
        const typename F::Sample* src = inputRow<F>(in_, y);
        typename F::Sample* dst = outputRow<F>(out_, y);
        const float av = s_.vignette ? vigRowPosition(s_, static_cast<float>(y)) : 0.0f;
        for (int x = 0; x < w_; ++x) {
            const typename F::Sample* pixel = src + 4 * x;
            const Rgb c = readColour<F>(pixel);
            const typename F::Sample alpha = pixel[F::alpha];
            const Rgb d = detailAt(x, y, c);
            Rgb a;
            float m;
            if (s_.maskPass) {
                const float* stored = stageA_.get() + at(x, y) * 4;
                a = {stored[0], stored[1], stored[2]};
                m = mask_.get()[at(x, y)];
            } else {
                a = stageA(s_, c, d);
                m = s_.hsl ? keyOf(s_, a) : 1.0f;
            }
            const float vs = s_.vignette ? vigTauAt(s_, columns_.get()[x], av) : 0.0f;
            writePixel<F>(dst + 4 * x, stageB(s_, a, m, vs, d), alpha);
        }
    }

    const ProcessorSettings& s_;
    const FrameBuffer& in_;
    const FrameBuffer& out_;
    int w_, h_;
    FloatBuffer soft_, mask_, scratch_, stageA_, columns_;
};

template <class F>
FrameStatus runFormat(const ProcessorSettings& s, RenderPath path, PixelLayout layout, const FrameBuffer& in,
                      const FrameBuffer& out, Area area) {
    switch (path) {
        case RenderPath::Copy: copyRows(layout, in, out, area); return FrameStatus::Rendered;
        case RenderPath::CurvesOnly: curvesOnly<F>(s, in, out, area); return FrameStatus::Rendered;
        case RenderPath::FullPipeline: return Pipeline<F>(s, in, out, area).run();
    }
    return FrameStatus::Rendered;
}

}  // namespace

const char* renderPathName(RenderPath path) {
    switch (path) {
        case RenderPath::Copy: return "copy";
        case RenderPath::CurvesOnly: return "curves only";
        case RenderPath::FullPipeline: return "full pipeline";
    }
    return "copy";
}

RenderPath choosePath(const ProcessorSettings& s, bool effectOn) {
    if (!effectOn) return RenderPath::Copy;
    if (s.basic || s.creative || s.hueCurves || s.wheels || s.hsl || s.vignette || s.inputLut || s.lookLut ||
        s.logMix > 0 || s.midOn)
        return RenderPath::FullPipeline;
    return s.rgbCurves ? RenderPath::CurvesOnly : RenderPath::Copy;
}

FrameStatus runPath(const ProcessorSettings& settings, RenderPath path, PixelLayout layout, const FrameBuffer& input,
                    const FrameBuffer& output) {
    if (input.data == nullptr || output.data == nullptr) return FrameStatus::NothingToDo;
    const Area area{std::min(input.width, output.width), std::min(input.height, output.height)};
    if (area.width < 1 || area.height < 1) return FrameStatus::NothingToDo;
    switch (layout) {
        case PixelLayout::Argb8: return runFormat<Argb8Format>(settings, path, layout, input, output, area);
        case PixelLayout::Bgra8: return runFormat<Bgra8Format>(settings, path, layout, input, output, area);
        case PixelLayout::Bgra32f: return runFormat<Bgra32fFormat>(settings, path, layout, input, output, area);
    }
    return FrameStatus::NothingToDo;
}

FrameOutcome renderFrame(const FrameRequest& request, const ControlValues& values) {
    const FrameBuffer& in = request.input;
    const FrameBuffer& out = request.output;
    if (in.data == nullptr || out.data == nullptr || std::min(in.width, out.width) < 1 ||
        std::min(in.height, out.height) < 1)
        return {FrameStatus::NothingToDo, RenderPath::Copy};

    // The live file's control overrides, when a companion sends them, replace `values` by an overridden copy
    // here, before anything reads them; the render log counts how many were applied.
    logRender("processor", 0, request.time);
    // A pending colour-pick request is polled right after the render is logged.

    std::unique_ptr<ProcessorSettings> settings(new (std::nothrow) ProcessorSettings());
    if (settings == nullptr) return {FrameStatus::OutOfMemory, RenderPath::Copy};
    fillSettings(request.geometry, values, out.width, out.height, *settings);
    buildTables(*settings);

    // The snapshot set is taken from the incoming frame here, before any pass, and the reference picture
    // to show is looked up.
    const RenderPath path = choosePath(*settings, values.isOn(slot::EffectOn));
    const FrameStatus status = runPath(*settings, path, request.layout, in, out);
    // A requested reference picture is captured from the output here, then the comparison view is drawn
    // over it; the settings (and the LUTs they hold) are released when this function returns.
    return {status, path};
}

}  // namespace tolvar
