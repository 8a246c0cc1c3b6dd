// The statistics loops for AVX2, compiled for that target in this file only
// and used when the processor has it (pixel_kernels.cpp chooses).
#include <cstdint>
#include <type_traits>

#include "measure/pixel_kernels.h"
#include "measure/pixel_stats.h"

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

namespace {

struct Simd {
  using V = __m256i;
  static constexpr int lanes = 16;

  static V load(const std::uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static V load(const std::uint16_t* p) {
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                            _mm256_set1_epi16(-32768));
  }
  static V load(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static V zero() { return _mm256_setzero_si256(); }
  static V set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static V min16(V a, V b) { return _mm256_min_epi16(a, b); }
  static V max16(V a, V b) { return _mm256_max_epi16(a, b); }
  static V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V add64(V a, V b) { return _mm256_add_epi64(a, b); }
  static V pairs_to_u64(V m) {
    const V low = _mm256_set1_epi64x(0xffffffff);
    return _mm256_add_epi64(_mm256_and_si256(m, low), _mm256_srli_epi64(m, 32));
  }
  static std::int64_t hsum_i32(V v) {
    alignas(32) std::int32_t a[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(a), v);
    std::int64_t s = 0;
    for (int i = 0; i < 8; ++i) s += a[i];
    return s;
  }
  static std::uint64_t hsum_u64(V v) {
    alignas(32) std::uint64_t a[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(a), v);
    return a[0] + a[1] + a[2] + a[3];
  }
  static int hmin16(V v) {
    alignas(32) std::int16_t a[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(a), v);
    int m = a[0];
    for (int i = 1; i < 16; ++i) m = a[i] < m ? a[i] : m;
    return m;
  }
  static int hmax16(V v) {
    alignas(32) std::int16_t a[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(a), v);
    int m = a[0];
    for (int i = 1; i < 16; ++i) m = a[i] > m ? a[i] : m;
    return m;
  }
};

#include "measure/pixel_kernels.inc"

}  // namespace

#pragma GCC pop_options

namespace pixel_kernels {

Kernels avx2_kernels() { return {&sums_any, &count_any}; }

}  // namespace pixel_kernels

#else

namespace pixel_kernels {

Kernels avx2_kernels() { return sse2_kernels(); }

}  // namespace pixel_kernels

#endif
