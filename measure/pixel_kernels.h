// Inner loops of the pixel-statistics engine, one set per instruction set,
// chosen once at run time. Values are summed in a signed 16-bit "domain"
// (raw value minus a bias: 32768 for unsigned 16-bit, else 0), which lets
// the multiply-add instructions square and sum pairs without overflow.
#pragma once

#include <cstdint>

namespace pixel_kernels {

// Sums of raw values over the pixels seen so far.
struct Sums {
  std::int64_t count = 0;
  std::int64_t sum = 0;
  unsigned __int128 sum2 = 0;
  int minimum = 0;  // raw values; valid when count > 0
  int maximum = 0;
};

struct Kernels {
  // Adds the `n` pixels at `row` of the data type to `sums`.
  void (*sums)(const void* row, std::int64_t n, int data_type, Sums& sums);
  // Minimum and maximum raw value of the `n` pixels at `row` (n > 0).
  void (*range)(const void* row, std::int64_t n, int data_type, int& minimum, int& maximum);
};

Kernels sse2_kernels();
Kernels avx2_kernels();
// The best set the processor runs.
const Kernels& best_kernels();

}  // namespace pixel_kernels
