// The statistics loops for AVX-512 (the byte and word instructions), compiled
// for that target in this file only and used when the processor has it
// (best_kernels in pixel_stats.cpp chooses). Twice the lanes of AVX2 halve
// the vector work per pixel, which matters where the pixels come from the
// caches quickly enough for that work to be what the loop waits on.
#include <cstdint>
#include <type_traits>

#include "host/image_data.h"
#include "measure/pixel_kernels.h"
#include "measure/pixel_stats.h"

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
#if !defined(__clang__)
// GCC 12's AVX-512 intrinsics start some results from an undefined vector,
// which its own flow analysis then reports as maybe uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace {

struct Simd {
  using V = __m512i;
  static constexpr int lanes = 32;

  static V load(const std::uint8_t* p) {
    return _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  static V load(const std::uint16_t* p) {
    return _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_set1_epi16(-32768));
  }
  static V load(const std::int16_t* p) { return _mm512_loadu_si512(p); }
  // The stored bits in 16-bit lanes (8-bit values zero-extended).
  static V load_bits(const std::uint8_t* p) { return load(p); }
  static V load_bits(const std::uint16_t* p) { return _mm512_loadu_si512(p); }
  static V load_bits(const std::int16_t* p) { return load(p); }
  static V add16(V a, V b) { return _mm512_add_epi16(a, b); }
  static V sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
  // Whether a > b or c > d in some lane.
  static bool any_greater16(V a, V b, V c, V d) {
    return (_mm512_cmpgt_epi16_mask(a, b) | _mm512_cmpgt_epi16_mask(c, d)) != 0;
  }
  static V zero() { return _mm512_setzero_si512(); }
  static V set16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
  static V min16(V a, V b) { return _mm512_min_epi16(a, b); }
  static V max16(V a, V b) { return _mm512_max_epi16(a, b); }
  static V madd(V a, V b) { return _mm512_madd_epi16(a, b); }
  static V and_v(V a, V b) { return _mm512_and_si512(a, b); }
  static V or_v(V a, V b) { return _mm512_or_si512(a, b); }
  static V andnot_v(V a, V b) { return _mm512_andnot_si512(a, b); }
  // All ones in the lanes below k, respectively from k on.
  static V lanes_below(int k) {
    return _mm512_movm_epi16(k <= 0    ? __mmask32{0}
                             : k >= 32 ? ~__mmask32{0}
                                       : (__mmask32{1} << k) - 1);
  }
  static V lanes_from(int k) { return _mm512_xor_si512(lanes_below(k), set16(-1)); }
  static V add32(V a, V b) { return _mm512_add_epi32(a, b); }
  static V add64(V a, V b) { return _mm512_add_epi64(a, b); }
  static V pairs_to_u64(V m) {
    const V low = _mm512_set1_epi64(0xffffffff);
    return _mm512_add_epi64(_mm512_and_si512(m, low), _mm512_srli_epi64(m, 32));
  }
  static std::int64_t hsum_i32(V v) {
    const V wide = _mm512_add_epi64(_mm512_cvtepi32_epi64(_mm512_castsi512_si256(v)),
                                    _mm512_cvtepi32_epi64(_mm512_extracti64x4_epi64(v, 1)));
    return static_cast<std::int64_t>(hsum_u64(wide));
  }
  static std::uint64_t hsum_u64(V v) {
    return static_cast<std::uint64_t>(_mm512_reduce_add_epi64(v));
  }
  // The two halves folded, then widened to 32 bits for the reductions.
  static int hmin16(V v) {
    const __m256i h = _mm256_min_epi16(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
    return _mm512_reduce_min_epi32(_mm512_cvtepi16_epi32(h));
  }
  static int hmax16(V v) {
    const __m256i h = _mm256_max_epi16(_mm512_castsi512_si256(v), _mm512_extracti64x4_epi64(v, 1));
    return _mm512_reduce_max_epi32(_mm512_cvtepi16_epi32(h));
  }
};

#include "measure/pixel_kernels.inc"

}  // namespace

#pragma GCC pop_options

namespace pixel_kernels {

Kernels avx512_kernels() { return {&sums_any, &count_any}; }

}  // namespace pixel_kernels

#else

namespace pixel_kernels {

Kernels avx512_kernels() { return avx2_kernels(); }

}  // namespace pixel_kernels

#endif
