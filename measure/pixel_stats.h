// The pixel-statistics engine shared by the region and circle measurements.
//
// It reads every pixel of a shape's spans once from 8-bit unsigned, 16-bit
// unsigned or 16-bit signed storage and gives count, total, mean, sample
// deviation, minimum and maximum of the rescaled values (raw x slope +
// intercept). Sums are kept as exact integers of the raw values and the
// rescale is applied to the results, so the answer does not depend on the
// order the pixels are visited in. Optionally it also counts how often each
// raw value occurs, in a dense table reused from call to call.
#pragma once

#include <cstdint>
#include <vector>

#include "measure/pixel_span.h"

// Row-major pixels of a width x height image; data_type uses the codes of
// Pixel_storage (0 unsigned 8-bit, 1 unsigned 16-bit, 3 signed 16-bit).
struct Pixel_grid {
  const void* bits = nullptr;
  int width = 0;
  int height = 0;
  int data_type = -1;
};

struct Rescale {
  double slope = 1.0;
  double intercept = 0.0;
  double apply(double raw) const { return raw * slope + intercept; }
};

struct Pixel_stats {
  std::int64_t count = 0;
  double total = 0.0;
  double mean = 0.0;       // 0 without pixels
  double deviation = 0.0;  // sample deviation; 0 with fewer than two pixels
  double minimum = 0.0;    // 0 without pixels
  double maximum = 0.0;
};

// How many pixels hold each raw value, with the rescale that turns a raw
// value into the value shown. The table covers the whole 16-bit range and
// is allocated once; a new computation clears only what the last one used.
class Value_counts {
 public:
  static constexpr int table_size = 65536;

  bool empty() const { return lowest_m > highest_m; }
  const Rescale& rescale() const { return rescale_m; }
  // Count of one raw value (0 outside the counted range).
  std::uint64_t count_of(int raw) const;
  // Calls f(rescaled value, count) for every raw value present, ascending.
  template <class F>
  void for_each(F&& f) const {
    for (int i = lowest_m; i <= highest_m; ++i) {
      const std::uint64_t c = counts_m[static_cast<std::size_t>(i)];
      if (c != 0) f(rescale_m.apply(i - offset_m), c);
    }
  }

  // Empties the table for raw values of `data_type` rescaled by `rescale`.
  void reset(int data_type, Rescale rescale);
  // Adds `count` pixels of raw value `raw` (within the data type's range).
  void add(int raw, std::uint64_t count);

 private:
  friend class Pixel_stats_engine;

  std::vector<std::uint64_t> counts_m;
  int offset_m = 0;  // table index of raw value 0
  int lowest_m = 0;  // used table indices; empty when lowest > highest
  int highest_m = -1;
  Rescale rescale_m;
};

class Pixel_stats_engine {
 public:
  // Statistics of the pixels of `spans`; spans outside the grid are clipped.
  // With `counts`, the value counts are gathered in the same pass.
  Pixel_stats compute(const Pixel_grid& grid, const Pixel_span_list& spans, Rescale rescale,
                      Value_counts* counts = nullptr);

 private:
  void count_values(const Pixel_grid& grid, const Pixel_span_list& spans, Value_counts& counts);
  void merge_tables(Value_counts& counts, int lowest, int highest);

  // The 32-bit counters of the counting loop (pixel_kernels.h), merged into
  // the 64-bit value counts after each batch of pixels; allocated once.
  std::vector<std::uint32_t> tables_m;
};
