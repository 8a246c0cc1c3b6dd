// The pixel-statistics engine shared by the region and circle measurements.
//
// It reads every pixel of a shape's spans once from 8-bit unsigned, 16-bit
// unsigned or 16-bit signed storage and gives count, total, mean, sample
// deviation, minimum and maximum of the rescaled values (raw x slope +
// intercept). Sums are kept as exact integers of the raw values and the
// rescale is applied to the results, so the answer does not depend on the
// order the pixels are visited in. Optionally it also counts how often each
// raw value occurs. The counting table has one entry per value the stored
// bits allow (4,096 for 12 bits, which stay in the first-level cache) and
// is shared by every computation of a thread.
#pragma once

#include <cstdint>
#include <vector>

#include "measure/pixel_span.h"

// Row-major pixels of a width x height image; data_type uses the codes of
// Pixel_storage (0 unsigned 8-bit, 1 unsigned 16-bit, 3 signed 16-bit).
// bits_stored is how many low bits the values use (12 for a mammogram);
// 0 when not known, which means the data type's whole range. content_id
// names the pixel content (Pixel_storage::get_content_id); 0 when not known.
struct Pixel_grid {
  const void* bits = nullptr;
  int width = 0;
  int height = 0;
  int data_type = -1;
  int bits_stored = 0;
  unsigned long long content_id = 0;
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
// value into the value shown. The storage covers the values counted since
// the last reset (4,096 entries for 12-bit pixels) and is kept for reuse.
class Value_counts {
 public:
  bool empty() const { return lowest_m > highest_m; }
  const Rescale& rescale() const { return rescale_m; }
  // Count of one raw value (0 outside the counted range).
  std::uint64_t count_of(int raw) const;
  // Calls f(rescaled value, count) for every raw value present, ascending.
  template <class F>
  void for_each(F&& f) const {
    for (int raw = lowest_m; raw <= highest_m; ++raw) {
      const std::uint64_t c = counts_m[static_cast<std::size_t>(raw - base_m)];
      if (c != 0) f(rescale_m.apply(raw), c);
    }
  }

  // Empties the counts for raw values of `data_type` rescaled by `rescale`.
  void reset(int data_type, Rescale rescale);
  // Adds `count` pixels of raw value `raw` (within the data type's range).
  void add(int raw, std::uint64_t count);

 private:
  friend class Pixel_stats_engine;

  // Makes the storage hold raw values low .. high.
  void cover(int low, int high);

  std::vector<std::uint64_t> counts_m;
  int base_m = 0;    // raw value of counts_m[0]
  int lowest_m = 0;  // raw values counted; empty when lowest > highest
  int highest_m = -1;
  int data_type_m = 0;
  Rescale rescale_m;
};

// The number of calculations Pixel_stats_engine::compute has run on this
// thread, for tests and benchmarks that check when statistics are computed.
std::uint64_t pixel_stats_computations();

class Pixel_stats_engine {
 public:
  // Statistics of the pixels of `spans`; spans outside the grid are clipped.
  // With `counts`, the value counts are gathered in the same pass.
  Pixel_stats compute(const Pixel_grid& grid, const Pixel_span_list& spans, Rescale rescale,
                      Value_counts* counts = nullptr);

 private:
  static void count_values(const Pixel_grid& grid, const Pixel_span_list& spans,
                           Value_counts& counts);
};
