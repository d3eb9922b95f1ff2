#include "processor/FrameDriver.h"

#include "controls/ControlValues.h"
#include "platform/Dispatch.h"
#include "processor/BufferPool.h"
#include "processor/ColourCache.h"
#include "processor/PreparedSettings.h"
#include "processor/VectorSteps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace tolvar {

namespace {

// Channel positions of a pixel format, in samples.
template <typename SampleType, PixelLayout Layout>
struct Format {
    using Sample = SampleType;
    static constexpr ChannelOrder order = channelOrderOf(Layout);
    static constexpr int red = order.red, green = order.green, blue = order.blue, alpha = order.alpha;
};
using Argb8Format = Format<uint8_t, PixelLayout::Argb8>;
using Bgra8Format = Format<uint8_t, PixelLayout::Bgra8>;
using Rgba8Format = Format<uint8_t, PixelLayout::Rgba8>;
using Bgra32fFormat = Format<float, PixelLayout::Bgra32f>;

constexpr float kByteToUnit = 1.0f / 255.0f;
constexpr Rgb kNoDetail = {0, 0, 0};

inline float toUnit(uint8_t v) { return static_cast<float>(v) * kByteToUnit; }
inline float toUnit(float v) { return v; }

// A sample's value in light. An 8-bit sample reads a table filled once with the same expression, so the
// bits are those of computing it.
inline const std::array<float, 256>& byteLightTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values;
        for (int v = 0; v < 256; ++v) values[static_cast<size_t>(v)] = vigLin(toUnit(static_cast<uint8_t>(v)));
        return values;
    }();
    return table;
}
inline float sampleLight(const std::array<float, 256>& table, uint8_t v) { return table[v]; }
inline float sampleLight(const std::array<float, 256>&, float v) { return vigLin(v); }

// 8-bit values leave through the rounding rule; a NaN leaves as 0. Float values leave unchanged.
inline void store(uint8_t& sample, float value) { sample = videoByte(value); }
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

// A per-frame buffer of floats, from the pool kept between frames; allocation failure is reported, never
// thrown, so that the frame can be abandoned before anything is written.
class FloatBuffer {
public:
    bool allocate(size_t width, size_t height, size_t perPixel) {
        size_t count = 0;
        if (__builtin_mul_overflow(width, height, &count) || __builtin_mul_overflow(count, perPixel, &count) ||
            count > static_cast<size_t>(PTRDIFF_MAX) / sizeof(float))
            return false;
        values_.reset(static_cast<float*>(takeBuffer(count * sizeof(float))));
        return values_ != nullptr;
    }
    float* get() const { return values_.get(); }

private:
    struct GiveBack {
        void operator()(float* values) const { giveBackBuffer(values); }
    };
    std::unique_ptr<float[], GiveBack> values_;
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
void curvesOnly(const RgbCurvesSettings& curves, const FrameBuffer& in, const FrameBuffer& out, Area area) {
    forEachRow(area.height, [&](int y) {
        // Locals, so that the byte stores below cannot make the compiler fetch them again.
        const RgbCurvesSettings& s = curves;
        const int width = area.width;
        const typename F::Sample* src = inputRow<F>(in, y);
        typename F::Sample* dst = outputRow<F>(out, y);
        for (int x = 0; x < width; ++x, src += 4, dst += 4) {
            const typename F::Sample red = src[F::red], green = src[F::green], blue = src[F::blue];
            const typename F::Sample alpha = src[F::alpha];
            dst[F::red] = throughCurve(s, 0, red);
            dst[F::green] = throughCurve(s, 1, green);
            dst[F::blue] = throughCurve(s, 2, blue);
            dst[F::alpha] = alpha;
        }
    });
}

// The whole pipeline as passes over the frame; every buffer is allocated before the first pass runs.
template <class F>
class Pipeline {
public:
    Pipeline(const FramePlan& plan, const FrameBuffer& in, const FrameBuffer& out, Area area, ColourCache* colours)
        : plan_(plan), in_(in), out_(out), w_(area.width), h_(area.height) {
        if constexpr (std::is_same_v<typename F::Sample, uint8_t>) {
            if (colours != nullptr && colourIsEnough(plan) && colours->reserve()) colours_ = colours;
        }
    }

    FrameStatus run() {
        const size_t w = static_cast<size_t>(w_), h = static_cast<size_t>(h_);
        if ((plan_.sharpen && !soft_.allocate(w, h, 3)) ||
            (plan_.maskPass && (!mask_.allocate(w, h, 1) || !scratch_.allocate(w, h, 1) || !stageA_.allocate(w, h, 3))) ||
            (plan_.vignette && !columns_.allocate(w, 1, 1)))
            return FrameStatus::OutOfMemory;

        if (plan_.sharpen) forEachRow(h_, [this](int y) { softAcrossRow(y); });
        if (plan_.maskPass) {
            forEachRow(h_, [this](int y) { maskPassRow(y); });
            refineMask(plan_.refinement, MaskView{mask_.get(), w_, h_}, scratch_.get());
        }
        if (plan_.vignette)
            for (int x = 0; x < w_; ++x) columns_.get()[x] = vigColumnPosition(*plan_.vignette, static_cast<float>(x));
        if (colours_ != nullptr)
            forEachRow(h_, [this](int y) { cachedRow(y); });
        else
            forEachRow(h_, [this](int y) { mainRow(y); });
        return FrameStatus::Rendered;
    }

private:
    size_t at(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); }

    // The sharpen blur's horizontal half, in light, with the row's end pixels repeated beyond the edges.
    void softAcrossRow(int y) {
        const int R = sharpenReach(*plan_.sharpen);
        thread_local std::vector<float> light;  // each thread's, kept between rows and frames
        light.resize(static_cast<size_t>(w_ + 2 * R) * 3);
        const typename F::Sample* src = inputRow<F>(in_, y);
        const auto& table = byteLightTable();
        for (int x = -R; x < w_ + R; ++x) {
            const typename F::Sample* pixel = src + 4 * std::clamp(x, 0, w_ - 1);
            float* p = &light[static_cast<size_t>(x + R) * 3];
            p[0] = sampleLight(table, pixel[F::red]);
            p[1] = sampleLight(table, pixel[F::green]);
            p[2] = sampleLight(table, pixel[F::blue]);
        }
        blurAcross(*plan_.sharpen, light.data() + 3 * R, 3 * w_, soft_.get() + at(0, y) * 3);
    }

    // The blur's vertical half over a run of pixels, minus each source pixel in light; row by row, so that
    // each value still sums its taps in the same order.
    void detailRun(int first, int y, int count, Rgb* d) const {
        if (!plan_.sharpen) {
            std::fill(d, d + count, kNoDetail);
            return;
        }
        const int R = sharpenReach(*plan_.sharpen);
        const float* rows[2 * SOFT_MAX + 1];
        for (int k = -R; k <= R; ++k) rows[k + R] = soft_.get() + at(first, std::clamp(y + k, 0, h_ - 1)) * 3;
        float sum[3 * kPixelRun] = {};
        blurDown(*plan_.sharpen, rows, 3 * count, sum);
        const typename F::Sample* src = inputRow<F>(in_, y) + 4 * first;
        const auto& table = byteLightTable();
        for (int i = 0; i < count; ++i) {
            const int channel[3] = {F::red, F::green, F::blue};
            for (int ch = 0; ch < 3; ++ch) {
                const float v = sum[3 * i + ch] - sampleLight(table, src[4 * i + channel[ch]]);
                d[i][ch] = std::isnan(v) ? 0.0f : v;
            }
        }
    }

    // A run of pixels through the colour steps, on the vector unit: read into planes, out as colours.
    void colourStepsRun(const typename F::Sample* pixels, int count, const Rgb* d, Rgb* a) const {
        ColourPlanes planes, details = {};
        for (int i = 0; i < count; ++i) planes.set(i, readColour<F>(pixels + 4 * i));
        if (plan_.sharpen) toPlanes(d, count, details);
        runColourStepsVector(plan_.colour, planes, details, count);
        fromPlanes(planes, count, a);
    }

    // Rows go through the stages in runs of kPixelRun pixels.
    void maskPassRow(int y) {
        const typename F::Sample* src = inputRow<F>(in_, y);
        float* colours = stageA_.get() + at(0, y) * 3;
        float* weights = mask_.get() + at(0, y);
        Rgb a[kPixelRun], d[kPixelRun];
        for (int first = 0; first < w_; first += kPixelRun) {
            const int count = std::min(kPixelRun, w_ - first);
            detailRun(first, y, count, d);
            colourStepsRun(src + 4 * first, count, d, a);
            for (int i = 0; i < count; ++i) {
                const int x = first + i;
                std::copy(a[i].begin(), a[i].end(), colours + 3 * x);
                const float m = keyWeight(plan_, a[i]);
                weights[x] = std::isnan(m) ? 0.0f : m;
            }
        }
    }

    void mainRow(int y) {
        const typename F::Sample* src = inputRow<F>(in_, y);
        typename F::Sample* dst = outputRow<F>(out_, y);
        const float av = plan_.vignette ? vigRowPosition(*plan_.vignette, static_cast<float>(y)) : 0.0f;
        Rgb a[kPixelRun], d[kPixelRun];
        float m[kPixelRun], vs[kPixelRun];
        for (int first = 0; first < w_; first += kPixelRun) {
            const int count = std::min(kPixelRun, w_ - first);
            if (plan_.maskPass) {
                // The colour steps ran in the mask pass; here only the HSL sharpen still reads the detail.
                if (hslReadsDetail(*plan_.hsl))
                    detailRun(first, y, count, d);
                else
                    std::fill(d, d + count, kNoDetail);
                for (int i = 0; i < count; ++i) {
                    const float* stored = stageA_.get() + at(first + i, y) * 3;
                    std::copy(stored, stored + 3, a[i].begin());
                }
            } else {
                detailRun(first, y, count, d);
                colourStepsRun(src + 4 * first, count, d, a);
            }
            for (int i = 0; i < count; ++i) {
                const int x = first + i;
                m[i] = plan_.maskPass ? mask_.get()[at(x, y)] : keyWeight(plan_, a[i]);
                vs[i] = plan_.vignette ? vigTauAt(*plan_.vignette, columns_.get()[x], av) : 0.0f;
            }
            runFinishSteps(plan_, a, m, vs, d, count);
            for (int i = 0; i < count; ++i) {
                const int x = first + i;
                writePixel<F>(dst + 4 * x, a[i], src[4 * x + F::alpha]);
            }
        }
    }

    // An 8-bit row whose pixels depend on their colour alone: colours met before come from the cache; the
    // others are gathered into runs, go through the stages as in mainRow and are kept.
    void cachedRow(int y) {
        if constexpr (std::is_same_v<typename F::Sample, uint8_t>) {
            const uint8_t* src = inputRow<F>(in_, y);
            uint8_t* dst = outputRow<F>(out_, y);
            ColourCache& cache = *colours_;
            Rgb a[kPixelRun], d[kPixelRun];
            std::fill(d, d + kPixelRun, kNoDetail);
            const float vs[kPixelRun] = {};
            float m[kPixelRun];
            uint8_t gathered[4 * kPixelRun];
            uint32_t keys[kPixelRun];
            int columns[kPixelRun];
            for (int x = 0; x < w_;) {
                int count = 0;
                for (; x < w_ && count < kPixelRun; ++x) {
                    const uint8_t* p = src + 4 * x;
                    uint8_t* q = dst + 4 * x;
                    const uint32_t key = uint32_t{p[F::red]} << 16 | uint32_t{p[F::green]} << 8 | p[F::blue];
                    const uint8_t alpha = p[F::alpha];
                    uint32_t rendered;
                    if (cache.find(key, rendered)) {
                        q[F::red] = static_cast<uint8_t>(rendered >> 16);
                        q[F::green] = static_cast<uint8_t>(rendered >> 8);
                        q[F::blue] = static_cast<uint8_t>(rendered);
                        q[F::alpha] = alpha;
                        continue;
                    }
                    std::memcpy(gathered + 4 * count, p, 4);
                    keys[count] = key;
                    columns[count++] = x;
                }
                colourStepsRun(gathered, count, d, a);
                for (int i = 0; i < count; ++i) m[i] = keyWeight(plan_, a[i]);
                runFinishSteps(plan_, a, m, vs, d, count);
                for (int i = 0; i < count; ++i) {
                    uint8_t* q = dst + 4 * columns[i];
                    writePixel<F>(q, a[i], gathered[4 * i + F::alpha]);
                    cache.keep(keys[i], uint32_t{q[F::red]} << 16 | uint32_t{q[F::green]} << 8 | q[F::blue]);
                }
            }
        } else {
            mainRow(y);
        }
    }

    const FramePlan& plan_;
    ColourCache* colours_ = nullptr;  // set for 8-bit frames that the cache serves
    const FrameBuffer& in_;
    const FrameBuffer& out_;
    int w_, h_;
    FloatBuffer soft_, mask_, scratch_, stageA_, columns_;
};

template <class F>
FrameStatus runFormat(const FramePlan& plan, PixelLayout layout, const FrameBuffer& in, const FrameBuffer& out, Area area,
                      ColourCache* colours) {
    switch (plan.path) {
        case RenderPath::Copy: copyRows(layout, in, out, area); return FrameStatus::Rendered;
        case RenderPath::CurvesOnly: curvesOnly<F>(*plan.colour.rgbCurves, in, out, area); return FrameStatus::Rendered;
        case RenderPath::FullPipeline: return Pipeline<F>(plan, in, out, area, colours).run();
    }
    return FrameStatus::Rendered;
}

}  // namespace

FrameStatus runPlan(const FramePlan& plan, PixelLayout layout, const FrameBuffer& input, const FrameBuffer& output,
                    ColourCache* colours) {
    if (input.data == nullptr || output.data == nullptr) return FrameStatus::NothingToDo;
    const Area area{std::min(input.width, output.width), std::min(input.height, output.height)};
    if (area.width < 1 || area.height < 1) return FrameStatus::NothingToDo;
    switch (layout) {
        case PixelLayout::Argb8: return runFormat<Argb8Format>(plan, layout, input, output, area, colours);
        case PixelLayout::Bgra8: return runFormat<Bgra8Format>(plan, layout, input, output, area, colours);
        case PixelLayout::Rgba8: return runFormat<Rgba8Format>(plan, layout, input, output, area, colours);
        case PixelLayout::Bgra32f: return runFormat<Bgra32fFormat>(plan, layout, input, output, area, colours);
    }
    return FrameStatus::NothingToDo;
}

FrameOutcome renderFrame(const FrameRequest& request, const ControlValues& values) {
    const FrameBuffer& in = request.input;
    const FrameBuffer& out = request.output;
    if (in.data == nullptr || out.data == nullptr || std::min(in.width, out.width) < 1 ||
        std::min(in.height, out.height) < 1)
        return {FrameStatus::NothingToDo, RenderPath::Copy};

    // Made once while the controls, the frame geometry and the LUT files stay the same.
    const std::shared_ptr<const PreparedSettings> prepared =
        prepareSettings(request.geometry, values, out.width, out.height);
    if (prepared == nullptr) return {FrameStatus::OutOfMemory, RenderPath::Copy};
    const FramePlan plan = planFrame(prepared->settings(), values.isOn(slot::EffectOn));
    return {runPlan(plan, request.layout, in, out, &prepared->colours()), plan.path};
}

}  // namespace tolvar
