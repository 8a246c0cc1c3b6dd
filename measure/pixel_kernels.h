// Inner loops of the pixel-statistics engine, one set per instruction set,
// chosen once at run time. Values are summed in a signed 16-bit "domain"
// (raw value minus a bias: 32768 for unsigned 16-bit, else 0), which lets
// the multiply-add instructions square and sum pairs without overflow.
#pragma once

#include <cstdint>

#include "measure/pixel_span.h"
#include "measure/span_prefetch.h"

struct Pixel_grid;

namespace pixel_kernels {

// Sums of raw values over the pixels seen so far.
struct Sums {
  std::int64_t count = 0;
  std::int64_t sum = 0;
  unsigned __int128 sum2 = 0;
  int minimum = 0;  // raw values; valid when count > 0
  int maximum = 0;
};

// The value counting table: one 32-bit counter per value the grid's stored
// bits allow (table_bits), indexed by the raw value, plus half the table
// for signed 16-bit pixels (so 16 bits give value + 32768). Several tables
// counting alternate pixels were measured slower: one stays small enough
// for the first-level cache.
inline constexpr int table_entries = 65536;
int table_bits(const Pixel_grid& grid);
// How many such tables the counting fills (two small ones, counting
// alternate words, still stay in the first-level cache).
int table_count(const Pixel_grid& grid);
// The table index of raw value 0.
int table_index_of_zero(const Pixel_grid& grid);

struct Kernels {
  // Adds the pixels of spans [first, last) to `sums`; spans are clipped to the grid.
  void (*sums)(const Pixel_grid& grid, const Pixel_span* first, const Pixel_span* last, Sums& sums);
  // Counts the pixels of spans [first, last) into `table` (table_count
  // tables of 1 << table_bits entries, one after the other; a value's count
  // is the sum of its entries) and widens [lowest, highest] (table indices) to exactly the
  // indices it touched. False, with the table partly counted, when a pixel
  // lies beyond the stored bits. At most 2^32 - 1 pixels per call.
  bool (*count)(const Pixel_grid& grid, const Pixel_span* first, const Pixel_span* last,
                std::uint32_t* table, int& lowest, int& highest);
};

Kernels sse2_kernels();
Kernels avx2_kernels();
Kernels avx512_kernels();
// The best set the processor runs.
const Kernels& best_kernels();

}  // namespace pixel_kernels
