// Just enough of the Metal shading language for kernels.metal to compile as C++ as well, so that the
// software card runs the very source the effect hands to a graphics device.
//
// The subset kernels.metal keeps to (anything else is not declared here and fails to compile):
// - Types: float, int, uint, half (_Float16), uchar, and the vectors float2/3/4, half4, uchar4, uint2, uint3
//   with members x, y, z, w (no swizzles, no subscripts). Vectors take one scalar for every component, all
//   components, a float3 plus a fourth component, or another vector of the same size (explicit conversion).
//   float3 is 16 bytes, as on the card.
// - Operators: + - * / between vectors of one type and with a scalar on either side, unary -, and += -= *=.
// - Functions on float: pow, sqrt, fabs, floor, cos, sin, copysign, isnan, min, max (std::min and std::max:
//   a NaN argument is not promised the card's answer), clamp; min, max and clamp on int.
// - Address spaces: device and thread are dropped, constant becomes const; threadgroup only for an array
//   declared at the top of a kernel, which becomes a static thread_local (see the barrier below).
// - Attributes: [[buffer(n)]], [[thread_position_in_grid]], [[thread_position_in_threadgroup]] and
//   [[threadgroup_position_in_grid]] expand to an empty attribute; the card binds arguments by position.
// - kernel functions become static functions of the one translation unit that includes the source.
// - threadgroup_barrier(...) only as a statement at the top level of a kernel body. The software card runs
//   the threads of a group one after another on one worker thread, twice: in the first round every thread
//   stops at the barrier, in the second every thread runs from the start past it. That is faithful only
//   while the code before the barrier writes group memory alone, with the same values in both rounds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace metal {

using uint = unsigned int;
using uchar = unsigned char;
using half = _Float16;

template <class T, int N>
struct vec;

template <class T>
struct vec<T, 2> {
    T x, y;
    vec() = default;
    constexpr vec(T a, T b) : x(a), y(b) {}
    constexpr explicit vec(T s) : x(s), y(s) {}
    template <class U>
    constexpr explicit vec(const vec<U, 2>& o) : x(static_cast<T>(o.x)), y(static_cast<T>(o.y)) {}
};

template <class T>
struct alignas(4 * sizeof(T)) vec<T, 3> {
    T x, y, z;
    vec() = default;
    constexpr vec(T a, T b, T c) : x(a), y(b), z(c) {}
    constexpr explicit vec(T s) : x(s), y(s), z(s) {}
    template <class U>
    constexpr explicit vec(const vec<U, 3>& o)
        : x(static_cast<T>(o.x)), y(static_cast<T>(o.y)), z(static_cast<T>(o.z)) {}
};

template <class T>
struct alignas(4 * sizeof(T)) vec<T, 4> {
    T x, y, z, w;
    vec() = default;
    constexpr vec(T a, T b, T c, T d) : x(a), y(b), z(c), w(d) {}
    constexpr explicit vec(T s) : x(s), y(s), z(s), w(s) {}
    constexpr vec(const vec<T, 3>& v, T d) : x(v.x), y(v.y), z(v.z), w(d) {}
    template <class U>
    constexpr explicit vec(const vec<U, 4>& o)
        : x(static_cast<T>(o.x)), y(static_cast<T>(o.y)), z(static_cast<T>(o.z)), w(static_cast<T>(o.w)) {}
};

// Component by component.
template <class T, int N, class F>
constexpr vec<T, N> each(const vec<T, N>& a, const vec<T, N>& b, F f) {
    if constexpr (N == 2) return {f(a.x, b.x), f(a.y, b.y)};
    else if constexpr (N == 3) return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)};
    else return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}

#define TOLVAR_METAL_OPERATOR(op)                                                                         \
    template <class T, int N>                                                                             \
    constexpr vec<T, N> operator op(const vec<T, N>& a, const vec<T, N>& b) {                             \
        return each(a, b, [](T p, T q) { return static_cast<T>(p op q); });                               \
    }                                                                                                     \
    template <class T, int N>                                                                             \
    constexpr vec<T, N> operator op(const vec<T, N>& a, T s) { return a op vec<T, N>(s); }                \
    template <class T, int N>                                                                             \
    constexpr vec<T, N> operator op(T s, const vec<T, N>& a) { return vec<T, N>(s) op a; }                \
    template <class T, int N>                                                                             \
    constexpr vec<T, N>& operator op##=(vec<T, N>& a, const vec<T, N>& b) { return a = a op b; }          \
    template <class T, int N>                                                                             \
    constexpr vec<T, N>& operator op##=(vec<T, N>& a, T s) { return a = a op vec<T, N>(s); }
TOLVAR_METAL_OPERATOR(+)
TOLVAR_METAL_OPERATOR(-)
TOLVAR_METAL_OPERATOR(*)
TOLVAR_METAL_OPERATOR(/)
#undef TOLVAR_METAL_OPERATOR

template <class T, int N>
constexpr vec<T, N> operator-(const vec<T, N>& a) {
    return vec<T, N>(T(0)) - a;
}

using float2 = vec<float, 2>;
using float3 = vec<float, 3>;
using float4 = vec<float, 4>;
using half4 = vec<half, 4>;
using uchar4 = vec<uchar, 4>;
using uint2 = vec<uint, 2>;
using uint3 = vec<uint, 3>;

static_assert(sizeof(float3) == 16 && sizeof(float4) == 16 && sizeof(half4) == 8 && sizeof(uchar4) == 4);

inline float pow(float a, float b) { return std::pow(a, b); }
inline float sqrt(float a) { return std::sqrt(a); }
inline float fabs(float a) { return std::fabs(a); }
inline float floor(float a) { return std::floor(a); }
inline float cos(float a) { return std::cos(a); }
inline float sin(float a) { return std::sin(a); }
inline float copysign(float a, float b) { return std::copysign(a, b); }
inline bool isnan(float a) { return std::isnan(a); }
inline float min(float a, float b) { return std::min(a, b); }
inline float max(float a, float b) { return std::max(a, b); }
inline float clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
inline int min(int a, int b) { return std::min(a, b); }
inline int max(int a, int b) { return std::max(a, b); }
inline int clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// The round of a group's run: 0 stops every thread at the barrier, 1 runs past it (see the header's top).
inline thread_local int groupRound = 1;

}  // namespace metal

#define kernel static
#define device
#define thread
#define constant const
#define threadgroup static thread_local
#define buffer(index)
#define thread_position_in_grid
#define thread_position_in_threadgroup
#define threadgroup_position_in_grid
#define threadgroup_barrier(flags) \
    if (metal::groupRound == 0) return
