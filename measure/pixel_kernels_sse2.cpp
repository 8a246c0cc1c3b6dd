// The statistics loops for SSE2, which every x86-64 processor has; a plain
// scalar build elsewhere.
#include <cstdint>
#include <type_traits>

#include "host/image_data.h"
#include "measure/pixel_kernels.h"
#include "measure/pixel_stats.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// The same vocabulary on eight 16-bit lanes, limited to SSE2 instructions. Where AVX2 has a direct
// widening load or a vector test, this set builds the result from interleaving, byte masks or a
// small array.
struct Simd {
  using V = __m128i;
  static constexpr int lanes = 8;

  static V load(const std::uint8_t* p) {
    // Reads only 8 bytes; interleaving them with zero bytes zero-extends each to 16 bits, since
    // SSE2 has no single instruction for it.
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
  }
  static V load(const std::uint16_t* p) {
    // Same bias as a subtraction of 32768, done by flipping the top bit of each lane.
    return _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                         _mm_set1_epi16(-32768));
  }
  static V load(const std::int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  // The stored bits in 16-bit lanes (8-bit values zero-extended).
  static V load_bits(const std::uint8_t* p) { return load(p); }
  static V load_bits(const std::uint16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static V load_bits(const std::int16_t* p) { return load(p); }
  static V add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  // Whether a > b or c > d in some lane.
  static bool any_greater16(V a, V b, V c, V d) {
    // movemask collects the top bit of each byte, so the result is non-zero as soon as one lane
    // compared greater.
    return _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi16(a, b), _mm_cmpgt_epi16(c, d))) != 0;
  }
  static V zero() { return _mm_setzero_si128(); }
  static V set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static V min16(V a, V b) { return _mm_min_epi16(a, b); }
  static V max16(V a, V b) { return _mm_max_epi16(a, b); }
  // Four 32-bit sums of neighbouring products; a pair of squared -32768 reaches 2^31 and has to be
  // read as unsigned.
  static V madd(V a, V b) { return _mm_madd_epi16(a, b); }
  static V and_v(V a, V b) { return _mm_and_si128(a, b); }
  static V or_v(V a, V b) { return _mm_or_si128(a, b); }
  static V andnot_v(V a, V b) { return _mm_andnot_si128(a, b); }
  // All ones in the lanes below k, respectively from k on.
  static V lanes_below(int k) { return _mm_cmpgt_epi16(set16(k), lane_index()); }
  // Comparing with k - 1 makes lane k itself part of the mask.
  static V lanes_from(int k) { return _mm_cmpgt_epi16(lane_index(), set16(k - 1)); }
  static V lane_index() { return _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7); }
  static V add32(V a, V b) { return _mm_add_epi32(a, b); }
  static V add64(V a, V b) { return _mm_add_epi64(a, b); }
  // The four unsigned 32-bit lanes summed pairwise into two 64-bit lanes.
  static V pairs_to_u64(V m) {
    const V low = _mm_set1_epi64x(0xffffffff);
    // Lanes 1, 2, 3, 4 become 3 and 7. The mask keeps the even lanes and the shift brings the odd
    // ones down, both without sign extension.
    return _mm_add_epi64(_mm_and_si128(m, low), _mm_srli_epi64(m, 32));
  }
  static std::int64_t hsum_i32(V v) {
    alignas(16) std::int32_t a[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), v);
    // Widening the first term makes the whole left-to-right sum 64-bit.
    return static_cast<std::int64_t>(a[0]) + a[1] + a[2] + a[3];
  }
  static std::uint64_t hsum_u64(V v) {
    // _mm_store_si128 needs a 16-byte aligned address, hence the alignas on these arrays.
    alignas(16) std::uint64_t a[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), v);
    return a[0] + a[1];
  }
  static int hmin16(V v) {
    alignas(16) std::int16_t a[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), v);
    int m = a[0];
    for (int i = 1; i < 8; ++i) m = a[i] < m ? a[i] : m;
    return m;
  }
  static int hmax16(V v) {
    alignas(16) std::int16_t a[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(a), v);
    int m = a[0];
    for (int i = 1; i < 8; ++i) m = a[i] > m ? a[i] : m;
    return m;
  }
};

#include "measure/pixel_kernels.inc"

}  // namespace

#else

namespace {

// Without SSE2 the same loops run on one lane.
struct Simd {
  // One lane in two roles: a holds a 16-bit value or 32-bit sum, b a 64-bit accumulator. Each
  // operation that builds a new value fills one and zeroes the other; pairs_to_u64 carries a value
  // from a to b.
  struct V {
    std::int32_t a = 0;
    std::int64_t b = 0;
  };
  static constexpr int lanes = 1;
  static V load(const std::uint8_t* p) { return {*p, 0}; }
  static V load(const std::uint16_t* p) { return {*p - 32768, 0}; }
  static V load(const std::int16_t* p) { return {*p, 0}; }
  static V load_bits(const std::uint8_t* p) { return {*p, 0}; }
  // The bits are reinterpreted as signed so that comparisons order them as the vector lanes do:
  // 40000 becomes -25536.
  static V load_bits(const std::uint16_t* p) { return {static_cast<std::int16_t>(*p), 0}; }
  static V load_bits(const std::int16_t* p) { return {*p, 0}; }
  // Cut back to 16 bits to wrap like a vector lane: 32767 + 1 gives -32768.
  static V add16(V a, V b) { return {static_cast<std::int16_t>(a.a + b.a), 0}; }
  static V sub16(V a, V b) { return {static_cast<std::int16_t>(a.a - b.a), 0}; }
  static V or_v(V a, V b) { return {a.a | b.a, 0}; }
  static bool any_greater16(V a, V b, V c, V d) { return a.a > b.a || c.a > d.a; }
  static V zero() { return {}; }
  static V set16(int v) { return {static_cast<std::int16_t>(v), 0}; }
  static V min16(V a, V b) { return a.a < b.a ? a : b; }
  static V max16(V a, V b) { return a.a > b.a ? a : b; }
  // A single product rather than a pair sum; the largest, 32768 squared, is 2^30 and fits.
  static V madd(V a, V b) { return {a.a * b.a, 0}; }
  static V add32(V a, V b) { return {a.a + b.a, 0}; }
  static V add64(V a, V b) { return {0, a.b + b.b}; }
  // Passing through an unsigned 32-bit value keeps the widening free of sign extension, as in the
  // vector versions.
  static V pairs_to_u64(V m) { return {0, static_cast<std::uint32_t>(m.a)}; }
  static std::int64_t hsum_i32(V v) { return v.a; }
  static std::uint64_t hsum_u64(V v) { return static_cast<std::uint64_t>(v.b); }
  static int hmin16(V v) { return v.a; }
  static int hmax16(V v) { return v.a; }
};

#include "measure/pixel_kernels.inc"

}  // namespace

#endif

namespace pixel_kernels {

// Shared by both branches above: the pointers refer to whichever copy of the loops was compiled.
Kernels sse2_kernels() { return {&sums_any, &count_any}; }

}  // namespace pixel_kernels
