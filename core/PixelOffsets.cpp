// SPDX-License-Identifier: GPL-2.0-or-later
// Copyright The Tesmar Gyrano authors
#include "core/PixelOffsets.h"

#include <algorithm>
#include <cmath>

// Why an offset far enough from a half pixel decides it, whatever the last bits:
// - glibc gives its vector sine and cosine a few ulp of error; with |R + r| + |r + d|
//   below 2^16 the offset then differs from CurvePoint's by less than 1e-10.
// - A centre C is whole and |C| < 2^31, so C + x is rounded by at most 2^-22.
// - An offset at least kMargin (2^-19) from every half pixel leaves both C + x and
//   C + x' strictly inside the same (n - 1/2, n + 1/2), rounded or not: both give n.
// And why kFloatMargin decides the pixel of a centre rounded through float first, about
// a centre CoversFloatCentre accepts:
// - There |C| + |x| < 2^14 - 1, so the double C + x is rounded by at most 2^-39 and then
//   to float by at most 2^-11 (a float's step below 2^14 is at most 2^-10): F lies within
//   2^-10 of the exact C + x, and F' within 2^-10 of C + x'.
// - An offset at least kFloatMargin (2^-9) from every half pixel, with x' within 1e-10 of
//   x, leaves C + x and C + x' more than 2^-10 from every half pixel and in the same
//   (n - 1/2, n + 1/2); so are F and F', and both round to n, ties never arising.
#if defined(__x86_64__) && defined(__GLIBC__)
#define GYRANO_VECTOR_TRIG 1
#include <immintrin.h>

extern "C" {
// libmvec's AVX2 variants of cos and sin, four lanes. They take their argument in a
// 256-bit register, so they are declared for the instruction set they are built for.
__attribute__((target("avx2"))) __m256d _ZGVdN4v_cos(__m256d);
__attribute__((target("avx2"))) __m256d _ZGVdN4v_sin(__m256d);
}
#endif

namespace PixelOffsets {

namespace {

// No offset lies further from the centre than this, in either coordinate.
double Reach(int16_t R, int16_t r, float d)
{
    return std::fabs(static_cast<double>(static_cast<int16_t>(R + r)))
           + std::fabs(static_cast<double>(static_cast<float>(r) + d));
}

#if defined(GYRANO_VECTOR_TRIG)
bool VectorUnitPresent()
{
    static const bool present = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return present;
}

__attribute__((target("avx2,fma"))) void ComputeVector(double base, const float* steps, int count, int16_t R, int16_t r,
                                                       float d, CurveOffset* out, double margin)
{
    // As CurvePoint derives them, operation for operation.
    const auto sum = static_cast<int16_t>(R + r);
    const double k = static_cast<double>(sum) / static_cast<double>(r);
    const float p = static_cast<float>(r) + d;
    const __m256d vBase = _mm256_set1_pd(base);
    const __m256d vK = _mm256_set1_pd(k);
    const __m256d vA = _mm256_set1_pd(static_cast<double>(sum));
    const __m256d vPd = _mm256_set1_pd(static_cast<double>(p));
    const __m256d limit = _mm256_set1_pd(0.5 - margin);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d t = _mm256_add_pd(vBase, _mm256_cvtps_pd(_mm_loadu_ps(steps + i)));
        const __m256d m = _mm256_mul_pd(vK, t);
        const __m256d x = _mm256_sub_pd(_mm256_mul_pd(vA, _ZGVdN4v_cos(t)), _mm256_mul_pd(vPd, _ZGVdN4v_cos(m)));
        const __m256d y = _mm256_sub_pd(_mm256_mul_pd(vA, _ZGVdN4v_sin(t)), _mm256_mul_pd(vPd, _ZGVdN4v_sin(m)));
        // How far each lies from the nearest whole pixel; NaN compares false and is
        // left to CurvePoint with the rest.
        const __m256d nearX = _mm256_round_pd(x, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d nearY = _mm256_round_pd(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        const __m256d fromX = _mm256_andnot_pd(signBit, _mm256_sub_pd(x, nearX));
        const __m256d fromY = _mm256_andnot_pd(signBit, _mm256_sub_pd(y, nearY));
        const int decided = _mm256_movemask_pd(
            _mm256_and_pd(_mm256_cmp_pd(fromX, limit, _CMP_LE_OQ), _mm256_cmp_pd(fromY, limit, _CMP_LE_OQ)));
        if (decided == 0xF) {
            // x0 y0 x1 y1 | x2 y2 x3 y3, the order of the offsets in memory.
            const __m256d low = _mm256_unpacklo_pd(x, y);
            const __m256d high = _mm256_unpackhi_pd(x, y);
            _mm256_storeu_pd(&out[i].x, _mm256_permute2f128_pd(low, high, 0x20));
            _mm256_storeu_pd(&out[i + 2].x, _mm256_permute2f128_pd(low, high, 0x31));
            continue;
        }
        alignas(32) double xs[4];
        alignas(32) double ys[4];
        _mm256_store_pd(xs, x);
        _mm256_store_pd(ys, y);
        for (int j = 0; j < 4; ++j)
            out[i + j] = (decided >> j & 1) != 0 ? CurveOffset{xs[j], ys[j]}
                                                 : CurvePoint(base + static_cast<double>(steps[i + j]), R, r, d);
    }
    for (; i < count; ++i)
        out[i] = CurvePoint(base + static_cast<double>(steps[i]), R, r, d);
}
#endif

} // namespace

bool Available(int16_t R, int16_t r, float d)
{
#if defined(GYRANO_VECTOR_TRIG)
    return r != 0 && Reach(R, r, d) < 65536.0 && VectorUnitPresent();
#else
    (void)R;
    (void)r;
    (void)d;
    return false;
#endif
}

bool CoversFloatCentre(int32_t cx, int32_t cy, int16_t R, int16_t r, float d)
{
    constexpr double kLimit = (1 << 14) - 1;
    const double reach = Reach(R, r, d);
    return std::fabs(static_cast<double>(cx)) + reach < kLimit && std::fabs(static_cast<double>(cy)) + reach < kLimit;
}

void Compute(double base, const float* steps, int count, int16_t R, int16_t r, float d, CurveOffset* out, double margin)
{
#if defined(GYRANO_VECTOR_TRIG)
    ComputeVector(base, steps, count, R, r, d, out, std::max(margin, kMargin));
#else
    (void)margin;
    for (int i = 0; i < count; ++i)
        out[i] = CurvePoint(base + static_cast<double>(steps[i]), R, r, d);
#endif
}

} // namespace PixelOffsets
