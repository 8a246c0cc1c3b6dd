// The statistics loops for AVX2, compiled for that target in this file only
// and used when the processor has it (best_kernels in pixel_stats.cpp chooses).
#include <cstdint>
#include <type_traits>

#include "host/image_data.h"
#include "measure/pixel_kernels.h"
#include "measure/pixel_stats.h"

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

namespace {

// Vector operations on sixteen 16-bit lanes, the vocabulary the loops of pixel_kernels.inc are
// written in. The include sits in the same unnamed namespace, so this instruction set gets its own
// private copy of the loops; a name or meaning changed here must change in the other Simd structs
// too.
struct Simd {
  using V = __m256i;
  static constexpr int lanes = 16;

  static V load(const std::uint8_t* p) {
    // Reads exactly 16 bytes, one per lane, and zero-extends them.
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static V load(const std::uint16_t* p) {
    // Flipping the top bit subtracts 32768 modulo 2^16: raw 0 becomes -32768 and raw 65535 becomes
    // 32767.
    return _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                            _mm256_set1_epi16(-32768));
  }
  static V load(const std::int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  // The stored bits in 16-bit lanes (8-bit values zero-extended).
  static V load_bits(const std::uint8_t* p) { return load(p); }
  static V load_bits(const std::uint16_t* p) {
    // No bias here, so a signed comparison sees raw 40000 as -25536.
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  static V load_bits(const std::int16_t* p) { return load(p); }
  static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  // Whether a > b or c > d in some lane.
  static bool any_greater16(V a, V b, V c, V d) {
    const V greater = _mm256_or_si256(_mm256_cmpgt_epi16(a, b), _mm256_cmpgt_epi16(c, d));
    // testz gives 1 when every bit is zero, so 0 means some lane compared greater.
    return _mm256_testz_si256(greater, greater) == 0;
  }
  static V zero() { return _mm256_setzero_si256(); }
  static V set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static V min16(V a, V b) { return _mm256_min_epi16(a, b); }
  static V max16(V a, V b) { return _mm256_max_epi16(a, b); }
  // Adds the products of neighbouring lanes into eight 32-bit lanes. Squaring a pair of -32768
  // gives 2^31, which is right only when the lane is read as unsigned, as pairs_to_u64 does.
  static V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V and_v(V a, V b) { return _mm256_and_si256(a, b); }
  static V or_v(V a, V b) { return _mm256_or_si256(a, b); }
  // The first operand is the one inverted: ~a & b.
  static V andnot_v(V a, V b) { return _mm256_andnot_si256(a, b); }
  // All ones in the lanes below k, respectively from k on.
  static V lanes_below(int k) { return _mm256_cmpgt_epi16(set16(k), lane_index()); }
  // For k = 3 lanes 0 to 2 are zero and the rest all ones; k = 0 selects every lane.
  static V lanes_from(int k) { return _mm256_cmpgt_epi16(lane_index(), set16(k - 1)); }
  static V lane_index() {
    return _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  }
  static V add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V add64(V a, V b) { return _mm256_add_epi64(a, b); }
  static V pairs_to_u64(V m) {
    const V low = _mm256_set1_epi64x(0xffffffff);
    return _mm256_add_epi64(_mm256_and_si256(m, low), _mm256_srli_epi64(m, 32));
  }
  // Reductions by shuffles: a 32-byte aligned array on the stack would make
  // the compiler keep the loop's accumulators in memory.
  static std::int64_t hsum_i32(V v) {
    // Each half is sign-extended to 64 bits before adding, so the total of eight lanes cannot
    // overflow.
    const __m256i wide = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(v)),
                                          _mm256_cvtepi32_epi64(_mm256_extracti128_si256(v, 1)));
    return static_cast<std::int64_t>(hsum_u64(wide));
  }
  static std::uint64_t hsum_u64(V v) {
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(s)) +
           static_cast<std::uint64_t>(_mm_extract_epi64(s, 1));
  }
  static int hmin16(V v) {
    __m128i m = _mm_min_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    // Each step folds the vector onto a shuffled copy: 64-bit halves, then 32-bit neighbours, then
    // 16-bit neighbours, until lane 0 holds the minimum of all lanes.
    m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_min_epi16(m, _mm_shuffle_epi32(m, 0xB1));
    m = _mm_min_epi16(m, _mm_shufflelo_epi16(m, 0xB1));
    // The extract zero-extends, so the cast restores the sign: 0xFFFF becomes -1.
    return static_cast<std::int16_t>(_mm_extract_epi16(m, 0));
  }
  static int hmax16(V v) {
    __m128i m = _mm_max_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    m = _mm_max_epi16(m, _mm_shuffle_epi32(m, 0x4E));
    m = _mm_max_epi16(m, _mm_shuffle_epi32(m, 0xB1));
    m = _mm_max_epi16(m, _mm_shufflelo_epi16(m, 0xB1));
    return static_cast<std::int16_t>(_mm_extract_epi16(m, 0));
  }
};

#include "measure/pixel_kernels.inc"

}  // namespace

#pragma GCC pop_options

namespace pixel_kernels {

// Placed after pop_options, so this accessor is built for the baseline target and only the loops
// behind the pointers need AVX2.
Kernels avx2_kernels() { return {&sums_any, &count_any}; }

}  // namespace pixel_kernels

#else

namespace pixel_kernels {

Kernels avx2_kernels() { return sse2_kernels(); }

}  // namespace pixel_kernels

#endif
