#include "processor/FrameDriver.h"

#include "controls/ControlValues.h"
#include "platform/Dispatch.h"
#include "processor/BufferPool.h"
#include "processor/ColourCache.h"
#include "processor/CurveBytes.h"
#include "processor/PreparedSettings.h"
#include "processor/VectorSteps.h"
#include "processor/ops/VignetteRow.h"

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

inline float toUnit(uint8_t v) { return static_cast<float>(v) * kByteToUnit; }
inline float toUnit(float v) { return v; }

// An 8-bit sample's value in light, from a table filled once with the same expression, so that the
// bits are those of computing it (float samples go through the vector unit's transfer, with the same bits).
inline const std::array<float, 256>& byteLightTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values;
        for (int v = 0; v < 256; ++v) values[static_cast<size_t>(v)] = videoToLight(toUnit(static_cast<uint8_t>(v)));
        return values;
    }();
    return table;
}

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
inline void readPixel(const typename F::Sample* pixel, ColourPlanes& c, int i) {
    c[0][i] = toUnit(pixel[F::red]);
    c[1][i] = toUnit(pixel[F::green]);
    c[2][i] = toUnit(pixel[F::blue]);
}

template <class F>
inline void writePixel(typename F::Sample* pixel, const ColourPlanes& c, int i, typename F::Sample alpha) {
    store(pixel[F::red], c[0][i]);
    store(pixel[F::green], c[1][i]);
    store(pixel[F::blue], c[2][i]);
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

// 8-bit frames through the curves' byte tables a row at a time (curveBytesRow); float frames read the curve
// tables channel by channel.
template <class F>
void curvesOnly(const RgbCurvesSettings& curves, const FrameBuffer& in, const FrameBuffer& out, Area area) {
    if constexpr (std::is_same_v<typename F::Sample, uint8_t>) {
        const CurveBytes bytes = curveBytesFor(curves.curveTable8, F::red, F::green, F::blue, F::alpha);
        forEachRow(area.height, [&](int y) { curveBytesRow(bytes, inputRow<F>(in, y), outputRow<F>(out, y), area.width); });
    } else {
        forEachRow(area.height, [&](int y) {
            // Locals, so that the stores below cannot make the compiler fetch them again.
            const RgbCurvesSettings& s = curves;
            const int width = area.width;
            const float* src = inputRow<F>(in, y);
            float* dst = outputRow<F>(out, y);
            for (int x = 0; x < width; ++x, src += 4, dst += 4) {
                const float red = src[F::red], green = src[F::green], blue = src[F::blue], alpha = src[F::alpha];
                dst[F::red] = throughCurve(s, 0, red);
                dst[F::green] = throughCurve(s, 1, green);
                dst[F::blue] = throughCurve(s, 2, blue);
                dst[F::alpha] = alpha;
            }
        });
    }
}

// The whole pipeline as passes over the frame; every buffer is allocated before the first pass runs.
template <class F>
class Pipeline {
public:
    Pipeline(const FramePlan& plan, const FrameBuffer& in, const FrameBuffer& out, Area area, ColourCache* colours)
        : plan_(plan), beforeVignette_(plan), in_(in), out_(out), w_(area.width), h_(area.height) {
        beforeVignette_.vignette = nullptr;
        if constexpr (std::is_same_v<typename F::Sample, uint8_t>) {
            if (colours != nullptr && colourIsEnough(plan) && colours->reserve()) colours_ = colours;
            if (colours != nullptr && colourIsEnoughBeforeVignette(plan) && colours->beforeVignette().reserve())
                vignetteColours_ = &colours->beforeVignette();
            if (plan.colour.basic)
                buildToneEnds(*plan.colour.basic, [](uint8_t v) { return toUnit(v); }, toneEnds_);
        }
    }

    FrameStatus run() {
        const size_t w = static_cast<size_t>(w_), h = static_cast<size_t>(h_);
        if ((plan_.maskPass && !mask_.allocate(w, h, 1)) || (plan_.vignette && !columns_.allocate(wholeRuns(w), 1, 1)))
            return FrameStatus::OutOfMemory;

        if (plan_.vignette)
            for (size_t x = 0; x < wholeRuns(w); ++x)
                columns_.get()[x] = vigColumnPosition(*plan_.vignette, static_cast<float>(x));
        if (plan_.maskPass) return refinedKeyRows();
        if (colours_ != nullptr)
            forEachRow(h_, [this](int y) { cachedRow(y); });
        else if (vignetteColours_ != nullptr)
            forEachRow(h_, [this](int y) { cachedVignetteRow(y); });
        else
            forEachRowWithSoft(plan_.sharpen != nullptr, 0, h_, [this](int y, const float* soft) { mainRow(y, soft); });
        return FrameStatus::Rendered;
    }

private:
    size_t at(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); }

    // A frame whose key is refined goes down in steps of rows: the mask pass makes a step's colours and weights,
    // the refinement leaves every row whose neighbours below within its reach are there, and the main pass
    // finishes those rows. The colours the mask pass keeps wait in a ring of rows, so no buffer holds the
    // whole frame's colours.
    static constexpr int kKeyStepRows = 256;
    FrameStatus refinedKeyRows() {
        MaskRefiner refiner(plan_.refinement, MaskBuffer{mask_.get(), w_, h_});
        stageARows_ = std::min(h_, kKeyStepRows + refiner.lag());
        if (!stageA_.allocate(wholeRuns(static_cast<size_t>(w_)), static_cast<size_t>(stageARows_), 3))
            return FrameStatus::OutOfMemory;
        const bool mainReadsDetail = plan_.sharpen != nullptr && hslReadsDetail(*plan_.hsl);
        for (int keyed = 0, finished = 0; finished < h_;) {
            const int next = std::min(h_, keyed + kKeyStepRows);
            forEachRowWithSoft(plan_.sharpen != nullptr, keyed, next,
                               [this](int y, const float* soft) { maskPassRow(y, soft); });
            keyed = next;
            const int refined = refiner.advance(keyed);
            forEachRowWithSoft(mainReadsDetail, finished, refined,
                               [this](int y, const float* soft) { mainRow(y, soft); });
            finished = refined;
        }
        return FrameStatus::Rendered;
    }

    // A row's width rounded up to whole runs of pixels: a run's last vector may read that far along a row.
    static size_t wholeRuns(size_t width) { return (width + kPixelRun - 1) / kPixelRun * kPixelRun; }
    // The colours the mask pass keeps of the run that starts at column first, as the run's planes; row y in
    // place y % stageARows_.
    float* storedRun(int first, int y) const {
        const size_t row = static_cast<size_t>(y % stageARows_) * wholeRuns(static_cast<size_t>(w_));
        return stageA_.get() + (row + static_cast<size_t>(first)) * 3;
    }

    // Rows of the sharpen blur's horizontal half held around the row at work, in a ring (row r in place
    // r % (2R + 1)): a pass takes the frame in bands of rows, and each band makes the rows it reads as it
    // goes, so that they stay in the processor's cache and no buffer holds the whole frame's.
    static constexpr int kBandRows = 32;
    static constexpr int kFewestBandRows = 8;
    static constexpr int kEnoughBands = 32;
    int softSpan() const { return 2 * sharpenReach(*plan_.sharpen) + 1; }
    template <class Value>
    Value* softRow(Value* ring, int y) const {
        return ring + static_cast<size_t>(y % softSpan()) * 3 * static_cast<size_t>(w_);
    }

    // body(y, soft) for every row from `from` up to `to`, soft being the ring of blurred rows around y when
    // withSoft, else null.
    template <class Body>
    void forEachRowWithSoft(bool withSoft, int from, int to, Body body) {
        if (to <= from) return;
        if (!withSoft) {
            forEachRow(to - from, [&body, from](int row) { body(from + row, nullptr); });
            return;
        }
        // Bands of fewer rows where whole ones would leave threads idle (a refined key's step of rows), down to a
        // few rows, below which the blurred rows each band makes above its first cost more than the threads gain.
        const int bandRows = std::clamp((to - from) / kEnoughBands, kFewestBandRows, kBandRows);
        const int bands = (to - from + bandRows - 1) / bandRows;
        platform::parallelFor(static_cast<size_t>(bands), [&](size_t band) {
            thread_local std::vector<float> ring;  // each thread's, kept between bands and frames
            ring.resize(static_cast<size_t>(softSpan()) * 3 * static_cast<size_t>(w_));
            const int R = sharpenReach(*plan_.sharpen);
            const int first = from + static_cast<int>(band) * bandRows, end = std::min(to, first + bandRows);
            int made = std::max(0, first - R) - 1;  // the last row in the ring
            for (int y = first; y < end; ++y) {
                for (const int last = std::min(h_ - 1, y + R); made < last;) {
                    ++made;
                    softAcrossRow(made, softRow(ring.data(), made));
                }
                body(y, ring.data());
            }
        });
    }

    // The sharpen blur's horizontal half, in light, with the row's end pixels repeated beyond the edges.
    void softAcrossRow(int y, float* soft) {
        const int R = sharpenReach(*plan_.sharpen);
        thread_local std::vector<float> light;  // each thread's, kept between rows and frames
        light.resize(static_cast<size_t>(w_ + 2 * R) * 3);
        const typename F::Sample* src = inputRow<F>(in_, y);
        if constexpr (std::is_same_v<typename F::Sample, float>) {
            ColourPlanes runLight;
            for (int first = 0; first < w_; first += kPixelRun) {
                const int count = std::min(kPixelRun, w_ - first);
                lightOfRun(src + 4 * first, count, runLight);
                for (int i = 0; i < count; ++i)
                    for (int ch = 0; ch < 3; ++ch) light[static_cast<size_t>(first + i + R) * 3 + ch] = runLight[ch][i];
            }
            // The end pixels repeated beyond the edges.
            for (int k = 1; k <= R; ++k) {
                std::copy_n(&light[static_cast<size_t>(R) * 3], 3, &light[static_cast<size_t>(R - k) * 3]);
                std::copy_n(&light[static_cast<size_t>(w_ - 1 + R) * 3], 3,
                            &light[static_cast<size_t>(w_ - 1 + R + k) * 3]);
            }
        } else {
            const auto& table = byteLightTable();
            for (int x = -R; x < w_ + R; ++x) {
                const typename F::Sample* pixel = src + 4 * std::clamp(x, 0, w_ - 1);
                float* p = &light[static_cast<size_t>(x + R) * 3];
                p[0] = table[pixel[F::red]];
                p[1] = table[pixel[F::green]];
                p[2] = table[pixel[F::blue]];
            }
        }
        blurAcross(*plan_.sharpen, light.data() + 3 * R, 3 * w_, soft);
    }

    // The blur's vertical half over a run of pixels, minus each source pixel in light; row by row, so that
    // each value still sums its taps in the same order. soft: the ring of blurred rows around y.
    void detailRun(const float* soft, int first, int y, int count, ColourPlanes& d) const {
        if (!plan_.sharpen) {
            d = {};
            return;
        }
        const int R = sharpenReach(*plan_.sharpen);
        const float* rows[2 * SOFT_MAX + 1];
        for (int k = -R; k <= R; ++k)
            rows[k + R] = softRow(soft, std::clamp(y + k, 0, h_ - 1)) + static_cast<size_t>(first) * 3;
        float sum[3 * kPixelRun] = {};
        blurDown(*plan_.sharpen, rows, 3 * count, sum);
        const typename F::Sample* src = inputRow<F>(in_, y) + 4 * first;
        ColourPlanes light;
        if constexpr (std::is_same_v<typename F::Sample, float>) {
            lightOfRun(src, count, light);
        } else {
            const auto& table = byteLightTable();
            for (int i = 0; i < count; ++i)
                light.set(i, {table[src[4 * i + F::red]], table[src[4 * i + F::green]], table[src[4 * i + F::blue]]});
        }
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                const float v = sum[3 * i + ch] - light[ch][i];
                d[ch][i] = std::isnan(v) ? 0.0f : v;
            }
    }

    // The light of a run of float pixels, on the vector unit (videoToLight's bits, channel by channel).
    static void lightOfRun(const typename F::Sample* pixels, int count, ColourPlanes& light) {
        ColourPlanes c = {};  // lanes past count hold no pixel
        for (int i = 0; i < count; ++i) readPixel<F>(pixels + 4 * i, c, i);
        lightsVector(c, count, light);
    }

    // A run of pixels read into planes and through the colour steps, on the vector unit. 8-bit pixels bring
    // what Basic needs of them from tables by byte, filled with the expressions Basic computes.
    void colourStepsRun(const typename F::Sample* pixels, int count, const ColourPlanes& d, ColourPlanes& a) const {
        for (int i = 0; i < count; ++i) readPixel<F>(pixels + 4 * i, a, i);
        KnownInput held;
        const KnownInput* known = nullptr;
        if constexpr (std::is_same_v<typename F::Sample, uint8_t>) {
            if (plan_.colour.basic) {
                knownOfBytes<F::red, F::green, F::blue>(*plan_.colour.basic, toneEnds_, byteLightTable(), pixels, count,
                                                        held);
                known = &held;
            }
        }
        runColourStepsVector(plan_.colour, a, d, count, known);
    }

    // Rows go through the stages in runs of kPixelRun pixels, held as planes from reading to writing.
    void maskPassRow(int y, const float* soft) {
        const typename F::Sample* src = inputRow<F>(in_, y);
        float* weights = mask_.get() + at(0, y);
        ColourPlanes a = {}, d = {};
        alignas(64) float m[kPixelRun];
        for (int first = 0; first < w_; first += kPixelRun) {
            const int count = std::min(kPixelRun, w_ - first);
            detailRun(soft, first, y, count, d);
            colourStepsRun(src + 4 * first, count, d, a);
            keyWeightsVector(plan_, a, count, m);
            std::memcpy(storedRun(first, y), a.channel, sizeof a.channel);
            for (int i = 0; i < count; ++i) weights[first + i] = std::isnan(m[i]) ? 0.0f : m[i];
        }
    }

    void mainRow(int y, const float* soft) {
        const typename F::Sample* src = inputRow<F>(in_, y);
        typename F::Sample* dst = outputRow<F>(out_, y);
        const float av = plan_.vignette ? vigRowPosition(*plan_.vignette, static_cast<float>(y)) : 0.0f;
        // Lanes past a run's end hold values of no pixel; zeros to begin with.
        ColourPlanes a = {}, d = {};
        alignas(64) float m[kPixelRun] = {}, vs[kPixelRun] = {};
        for (int first = 0; first < w_; first += kPixelRun) {
            const int count = std::min(kPixelRun, w_ - first);
            if (plan_.maskPass) {
                // The colour steps ran in the mask pass; here only the HSL sharpen still reads the detail.
                if (hslReadsDetail(*plan_.hsl)) detailRun(soft, first, y, count, d);
                std::memcpy(a.channel, storedRun(first, y), sizeof a.channel);
                std::memcpy(m, mask_.get() + at(first, y), static_cast<size_t>(count) * sizeof(float));
            } else {
                detailRun(soft, first, y, count, d);
                colourStepsRun(src + 4 * first, count, d, a);
                keyWeightsVector(plan_, a, count, m);
            }
            if (plan_.vignette) vignetteDistancesVector(*plan_.vignette, columns_.get() + first, av, count, vs);
            runFinishStepsVector(plan_, a, m, vs, d, count);
            for (int i = 0; i < count; ++i) {
                const int x = first + i;
                writePixel<F>(dst + 4 * x, a, i, src[4 * x + F::alpha]);
            }
        }
    }

    // An 8-bit row whose pixels depend on their colour alone: colours met before come from the cache; the
    // others are gathered into runs, go through the stages as in mainRow and are kept. The cache entries of a
    // block of pixels are read before any is looked at, so that their reads from memory overlap.
    void cachedRow(int y) {
        if constexpr (std::is_same_v<typename F::Sample, uint8_t>) {
            const uint8_t* src = inputRow<F>(in_, y);
            uint8_t* dst = outputRow<F>(out_, y);
            ColourCache& cache = *colours_;
            ColourPlanes a = {};
            const ColourPlanes d = {};
            alignas(64) const float vs[kPixelRun] = {};
            alignas(64) float m[kPixelRun];
            uint8_t gathered[4 * kPixelRun];
            uint32_t keys[kPixelRun];  // of the colours gathered
            int columns[kPixelRun];
            int count = 0;  // colours gathered, not met before
            uint32_t blockKeys[kPixelRun], entries[kPixelRun];
            const auto renderGathered = [&] {
                colourStepsRun(gathered, count, d, a);
                keyWeightsVector(plan_, a, count, m);
                runFinishStepsVector(plan_, a, m, vs, d, count);
                for (int i = 0; i < count; ++i) {
                    uint8_t* q = dst + 4 * columns[i];
                    writePixel<F>(q, a, i, gathered[4 * i + F::alpha]);
                    cache.keep(keys[i], uint32_t{q[F::red]} << 16 | uint32_t{q[F::green]} << 8 | q[F::blue]);
                }
                count = 0;
            };
            for (int first = 0; first < w_; first += kPixelRun) {
                const int block = std::min(kPixelRun, w_ - first);
                const uint8_t* p = src + 4 * first;
                for (int i = 0; i < block; ++i)
                    blockKeys[i] =
                        uint32_t{p[4 * i + F::red]} << 16 | uint32_t{p[4 * i + F::green]} << 8 | p[4 * i + F::blue];
                for (int i = 0; i < block; ++i) entries[i] = cache.entry(blockKeys[i]);
                for (int i = 0; i < block; ++i) {
                    const int x = first + i;
                    if (cache.filled(entries[i])) {
                        const uint32_t rendered = ColourCache::renderedOf(entries[i]);
                        uint8_t* q = dst + 4 * x;
                        q[F::red] = static_cast<uint8_t>(rendered >> 16);
                        q[F::green] = static_cast<uint8_t>(rendered >> 8);
                        q[F::blue] = static_cast<uint8_t>(rendered);
                        q[F::alpha] = p[4 * i + F::alpha];
                        continue;
                    }
                    std::memcpy(gathered + 4 * count, p + 4 * i, 4);
                    keys[count] = blockKeys[i];
                    columns[count++] = x;
                    if (count == kPixelRun) renderGathered();
                }
            }
            if (count > 0) renderGathered();
        } else {
            mainRow(y, nullptr);
        }
    }

    // An 8-bit row whose pixels depend on their colour alone up to the vignette: what the vignette reads of each
    // colour (its light, and its bytes where the vignette leaves it alone) comes from the cache, or from the
    // stages for colours not met before (and is kept); then the vignette mixes each pixel by its place. The bits
    // are mainRow's.
    void cachedVignetteRow(int y) {
        if constexpr (std::is_same_v<typename F::Sample, uint8_t>) {
            const uint8_t* src = inputRow<F>(in_, y);
            uint8_t* dst = outputRow<F>(out_, y);
            BeforeVignetteColours& cache = *vignetteColours_;
            const VignetteSettings& vignette = *plan_.vignette;
            const float av = vigRowPosition(vignette, static_cast<float>(y));
            // Lanes past a run's end hold values of no pixel; zeros to begin with.
            ColourPlanes a = {}, light = {}, newLight = {};
            const ColourPlanes d = {};
            alignas(64) const float noDistance[kPixelRun] = {};
            alignas(64) float m[kPixelRun] = {};
            uint32_t keys[kPixelRun], plain[kPixelRun] = {};
            uint8_t gathered[4 * kPixelRun];
            int missing[kPixelRun];
            for (int first = 0; first < w_; first += kPixelRun) {
                const int block = std::min(kPixelRun, w_ - first);
                const uint8_t* p = src + 4 * first;
                for (int i = 0; i < block; ++i)
                    keys[i] = uint32_t{p[4 * i + F::red]} << 16 | uint32_t{p[4 * i + F::green]} << 8 | p[4 * i + F::blue];
                int count = 0;  // colours not met before
                for (int i = 0; i < block; ++i) {
                    BeforeVignetteColours::Payload words;
                    if (!cache.find(keys[i], plain[i], words)) {
                        std::memcpy(gathered + 4 * count, p + 4 * i, 4);
                        missing[count++] = i;
                        continue;
                    }
                    Rgb kept;
                    std::memcpy(kept.data(), words.data(), sizeof kept);
                    light.set(i, kept);
                }
                if (count > 0) {
                    colourStepsRun(gathered, count, d, a);
                    keyWeightsVector(beforeVignette_, a, count, m);
                    runFinishStepsVector(beforeVignette_, a, m, noDistance, d, count);
                    lightsVector(a, count, newLight);
                    for (int j = 0; j < count; ++j) {
                        const int i = missing[j];
                        plain[i] = uint32_t{videoByte(a[0][j])} << 16 | uint32_t{videoByte(a[1][j])} << 8 |
                                   videoByte(a[2][j]);
                        const Rgb kept = newLight.at(j);
                        light.set(i, kept);
                        BeforeVignetteColours::Payload words;
                        std::memcpy(words.data(), kept.data(), sizeof kept);
                        cache.keep(keys[i], plain[i], words);
                    }
                }
                vignetteBytesVector(vignette, light, plain, columns_.get() + first, av, block, p, dst + 4 * first,
                                    F::order);
            }
        } else {
            mainRow(y, nullptr);
        }
    }

    const FramePlan& plan_;
    FramePlan beforeVignette_;  // the plan with the vignette left out, for the steps before it
    ColourCache* colours_ = nullptr;  // set for 8-bit frames that the cache serves
    BeforeVignetteColours* vignetteColours_ = nullptr;  // set for 8-bit frames whose vignette the cache serves
    const FrameBuffer& in_;
    const FrameBuffer& out_;
    int w_, h_;
    FloatBuffer mask_, stageA_, columns_;
    int stageARows_ = 0;  // rows of colours the mask pass keeps at once
    ToneEndsOfBytes toneEnds_;  // for 8-bit frames through Basic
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
