#include "measure/pixel_stats.h"

#include <algorithm>
#include <cmath>

#include "host/image_data.h"
#include "measure/pixel_kernels.h"

namespace pixel_kernels {

const Kernels& best_kernels() {
  static const Kernels chosen = [] {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2")) return avx2_kernels();
#endif
    return sse2_kernels();
  }();
  return chosen;
}

}  // namespace pixel_kernels

namespace {

// The 32-bit table counters are merged into the 64-bit counts before any
// of them can overflow.
constexpr std::int64_t merge_every = std::int64_t{1} << 31;

int table_offset(int data_type) { return data_type == Pixel_storage::signed_16 ? 32768 : 0; }

bool is_supported(int data_type) {
  return data_type == Pixel_storage::unsigned_8 || data_type == Pixel_storage::unsigned_16 ||
         data_type == Pixel_storage::signed_16;
}

std::int64_t clipped_length(const Pixel_grid& grid, const Pixel_span& s) {
  if (s.y < 0 || s.y >= grid.height) return 0;
  const std::int64_t x0 = std::max(s.x_begin, 0);
  const std::int64_t x1 = std::min(s.x_end, grid.width - 1);
  return x0 <= x1 ? x1 - x0 + 1 : 0;
}

Pixel_stats finish(const pixel_kernels::Sums& sums, Rescale rescale) {
  Pixel_stats stats;
  stats.count = sums.count;
  if (sums.count == 0) return stats;
  const double n = static_cast<double>(sums.count);
  const double raw_sum = static_cast<double>(sums.sum);
  stats.total = rescale.slope * raw_sum + rescale.intercept * n;
  stats.mean = rescale.slope * (raw_sum / n) + rescale.intercept;
  if (sums.count > 1) {
    // n * sum2 - sum^2 is exact as an integer; one rounding to double.
    const __int128 spread =
        static_cast<__int128>(sums.sum2) * sums.count - static_cast<__int128>(sums.sum) * sums.sum;
    const double variance = static_cast<double>(spread) / (n * (n - 1.0));
    stats.deviation = std::fabs(rescale.slope) * std::sqrt(std::max(variance, 0.0));
  }
  const double low = rescale.apply(sums.minimum);
  const double high = rescale.apply(sums.maximum);
  stats.minimum = std::min(low, high);
  stats.maximum = std::max(low, high);
  return stats;
}

}  // namespace

std::uint64_t Value_counts::count_of(int raw) const {
  const int i = raw + offset_m;
  if (i < lowest_m || i > highest_m) return 0;
  return counts_m[static_cast<std::size_t>(i)];
}

void Value_counts::reset(int data_type, Rescale rescale) {
  if (counts_m.empty()) counts_m.assign(table_size, 0);
  if (!empty())
    std::fill(counts_m.begin() + lowest_m, counts_m.begin() + highest_m + 1, std::uint64_t{0});
  offset_m = table_offset(data_type);
  lowest_m = 0;
  highest_m = -1;
  rescale_m = rescale;
}

void Value_counts::add(int raw, std::uint64_t count) {
  const int i = raw + offset_m;
  if (i < 0 || i >= table_size || count == 0) return;
  if (counts_m.empty()) counts_m.assign(table_size, 0);
  counts_m[static_cast<std::size_t>(i)] += count;
  if (empty()) {
    lowest_m = highest_m = i;
  } else {
    lowest_m = std::min(lowest_m, i);
    highest_m = std::max(highest_m, i);
  }
}

void Pixel_stats_engine::merge_tables(Value_counts& counts, int lowest, int highest) {
  // Only the entries the counting touched; each is cleared for the next batch.
  std::uint32_t* t = tables_m.data();
  for (int i = lowest; i <= highest; ++i) {
    const std::uint32_t c = t[i];
    if (c == 0) continue;
    t[i] = 0;
    counts.add(i - counts.offset_m, c);
  }
}

void Pixel_stats_engine::count_values(const Pixel_grid& grid, const Pixel_span_list& spans,
                                      Value_counts& counts) {
  if (tables_m.empty()) tables_m.assign(std::size_t{pixel_kernels::table_entries}, 0);
  const pixel_kernels::Kernels& kernels = pixel_kernels::best_kernels();
  const Pixel_span* batch = spans.data();
  const Pixel_span* const end = spans.data() + spans.size();
  while (batch != end) {
    // Spans of at most merge_every pixels (a span is shorter than that).
    const Pixel_span* last = batch;
    std::int64_t pixels = 0;
    do {
      pixels += clipped_length(grid, *last++);
    } while (last != end && pixels + clipped_length(grid, *last) <= merge_every);
    int lowest = Value_counts::table_size;
    int highest = -1;
    kernels.count(grid, batch, last, tables_m.data(), lowest, highest);
    merge_tables(counts, lowest, highest);
    batch = last;
  }
}

Pixel_stats Pixel_stats_engine::compute(const Pixel_grid& grid, const Pixel_span_list& spans,
                                        Rescale rescale, Value_counts* counts) {
  if (counts != nullptr) counts->reset(grid.data_type, rescale);
  if (grid.bits == nullptr || grid.width <= 0 || grid.height <= 0 || !is_supported(grid.data_type))
    return {};

  pixel_kernels::Sums sums;
  if (counts != nullptr) {
    // The sums follow from the counts: every pixel is touched once.
    count_values(grid, spans, *counts);
    const int offset = counts->offset_m;
    for (int i = counts->lowest_m; i <= counts->highest_m; ++i) {
      const std::uint64_t c = counts->counts_m[static_cast<std::size_t>(i)];
      if (c == 0) continue;
      const std::int64_t raw = i - offset;
      if (sums.count == 0) sums.minimum = static_cast<int>(raw);
      sums.maximum = static_cast<int>(raw);
      sums.count += static_cast<std::int64_t>(c);
      sums.sum += raw * static_cast<std::int64_t>(c);
      sums.sum2 += static_cast<unsigned __int128>(raw * raw) * c;
    }
    return finish(sums, rescale);
  }

  pixel_kernels::best_kernels().sums(grid, spans.data(), spans.data() + spans.size(), sums);
  return finish(sums, rescale);
}
