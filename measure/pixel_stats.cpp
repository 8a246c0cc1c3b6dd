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

constexpr int table_count = 4;
constexpr std::size_t table_stride = Value_counts::table_size;
// The 32-bit lane tables are merged before any of them can overflow.
constexpr std::int64_t merge_every = std::int64_t{1} << 31;

int bytes_per_pixel(int data_type) { return data_type == Pixel_storage::unsigned_8 ? 1 : 2; }

int table_offset(int data_type) { return data_type == Pixel_storage::signed_16 ? 32768 : 0; }

bool is_supported(int data_type) {
  return data_type == Pixel_storage::unsigned_8 || data_type == Pixel_storage::unsigned_16 ||
         data_type == Pixel_storage::signed_16;
}

// The span clipped to the grid; false when nothing of it is left.
bool clip(const Pixel_grid& grid, Pixel_span& s) {
  if (s.y < 0 || s.y >= grid.height) return false;
  s.x_begin = std::max(s.x_begin, 0);
  s.x_end = std::min(s.x_end, grid.width - 1);
  return s.x_begin <= s.x_end;
}

const void* row_start(const Pixel_grid& grid, const Pixel_span& s) {
  const auto index = static_cast<std::size_t>(s.y) * static_cast<std::size_t>(grid.width) +
                     static_cast<std::size_t>(s.x_begin);
  return static_cast<const unsigned char*>(grid.bits) +
         index * static_cast<std::size_t>(bytes_per_pixel(grid.data_type));
}

// Each pixel goes to the next of four tables, so that equal neighbours do
// not serialise on one counter.
template <class T>
void count_run(const T* p, std::int64_t n, std::uint32_t* tables) {
  std::uint32_t* t0 = tables;
  std::uint32_t* t1 = tables + table_stride;
  std::uint32_t* t2 = tables + 2 * table_stride;
  std::uint32_t* t3 = tables + 3 * table_stride;
  std::int64_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++t0[p[i]];
    ++t1[p[i + 1]];
    ++t2[p[i + 2]];
    ++t3[p[i + 3]];
  }
  for (; i < n; ++i) ++t0[p[i]];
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
  std::uint32_t* t = tables_m.data();
  for (int i = lowest; i <= highest; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const std::uint64_t c = std::uint64_t{t[k]} + t[k + table_stride] + t[k + 2 * table_stride] +
                            t[k + 3 * table_stride];
    t[k] = t[k + table_stride] = t[k + 2 * table_stride] = t[k + 3 * table_stride] = 0;
    if (c != 0) counts.add(i - counts.offset_m, c);
  }
}

void Pixel_stats_engine::count_values(const Pixel_grid& grid, const Pixel_span_list& spans,
                                      Value_counts& counts) {
  if (tables_m.empty()) tables_m.assign(table_count * table_stride, 0);
  const pixel_kernels::Kernels& kernels = pixel_kernels::best_kernels();
  const int offset = counts.offset_m;
  int lowest = Value_counts::table_size;  // table indices counted since the last merge
  int highest = -1;
  std::int64_t pending = 0;
  for (Pixel_span s : spans) {
    if (!clip(grid, s)) continue;
    const std::int64_t n = std::int64_t{s.x_end} - s.x_begin + 1;
    if (pending + n > merge_every) {
      merge_tables(counts, lowest, highest);
      lowest = Value_counts::table_size;
      highest = -1;
      pending = 0;
    }
    const void* row = row_start(grid, s);
    int lo = 0;
    int hi = 0;
    kernels.range(row, n, grid.data_type, lo, hi);
    lowest = std::min(lowest, lo + offset);
    highest = std::max(highest, hi + offset);
    std::uint32_t* tables = tables_m.data() + offset;
    switch (grid.data_type) {
      case Pixel_storage::unsigned_8:
        count_run(static_cast<const std::uint8_t*>(row), n, tables);
        break;
      case Pixel_storage::unsigned_16:
        count_run(static_cast<const std::uint16_t*>(row), n, tables);
        break;
      default:
        count_run(static_cast<const std::int16_t*>(row), n, tables);
        break;
    }
    pending += n;
  }
  merge_tables(counts, lowest, highest);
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

  const pixel_kernels::Kernels& kernels = pixel_kernels::best_kernels();
  for (Pixel_span s : spans) {
    if (!clip(grid, s)) continue;
    kernels.sums(row_start(grid, s), std::int64_t{s.x_end} - s.x_begin + 1, grid.data_type, sums);
  }
  return finish(sums, rescale);
}
