/*
 * Turns the pixels under a list of spans into rescaled statistics, using the loops chosen for the
 * processor. Without value counts, compute runs the summing loop directly; with them, count_values
 * fills the thread's 32-bit table batch by batch, moves it into the Value_counts, and compute
 * derives the same integer sums from those. Both paths end in finish, the one place where the
 * rescale is applied to the sums. The thread's table has to be all zero before each batch, so the
 * merge and the retry both clear what they used.
 */
#include "measure/pixel_stats.h"

#include <algorithm>
#include <cmath>

#include "host/image_data.h"
#include "measure/pixel_kernels.h"

namespace pixel_kernels {

const Kernels& best_kernels() {
  // Initialised once, on first use, even with several threads; the widest set is tried first.
  static const Kernels chosen = [] {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx512bw")) return avx512_kernels();
    if (__builtin_cpu_supports("avx2")) return avx2_kernels();
#endif
    return sse2_kernels();
  }();
  return chosen;
}

int table_bits(const Pixel_grid& grid) {
  if (grid.data_type == Pixel_storage::unsigned_8) return 8;
  // Stored bits outside 1 to 15 fall back to the full 16; 12 gives a table of 4,096 entries.
  return grid.bits_stored >= 1 && grid.bits_stored < 16 ? grid.bits_stored : 16;
}

int table_count(const Pixel_grid& grid) {
  // Two 12-bit tables take 2 x 4,096 x 4 bytes, or 32 KiB.
  return grid.data_type != Pixel_storage::unsigned_8 && table_bits(grid) <= 12 ? 2 : 1;
}

int table_index_of_zero(const Pixel_grid& grid) {
  // For signed 12-bit pixels raw 0 sits at index 2048 and raw -2048 at index 0.
  return grid.data_type == Pixel_storage::signed_16 ? 1 << (table_bits(grid) - 1) : 0;
}

}  // namespace pixel_kernels

namespace {

thread_local std::uint64_t computations = 0;

// The 32-bit counters of the counting loop, one table for every computation
// of the thread; all zero between computations.
std::vector<std::uint32_t>& thread_counting_table(std::size_t entries) {
  thread_local std::vector<std::uint32_t> table;
  // Growing may discard the old contents because they are all zero between uses; it also moves the
  // storage, so earlier pointers into it become invalid.
  if (table.size() < entries) table.assign(entries, 0);
  return table;
}

// The 32-bit table counters are merged into the 64-bit counts before any
// of them can overflow.
constexpr std::int64_t merge_every = std::int64_t{1} << 31;

bool is_supported(int data_type) {
  return data_type == Pixel_storage::unsigned_8 || data_type == Pixel_storage::unsigned_16 ||
         data_type == Pixel_storage::signed_16;
}

void raw_range(int data_type, int& low, int& high) {
  low = data_type == Pixel_storage::signed_16 ? -32768 : 0;
  high = data_type == Pixel_storage::unsigned_8 ? 255 : low + 65535;
}

// Pixels of the span that lie inside the grid, 0 when its row or all its columns are outside.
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
    // Raw values 1, 2 and 4 give 3 x 21 - 7 x 7 = 14, divided by 3 x 2, a variance of about 2.33.
    const double variance = static_cast<double>(spread) / (n * (n - 1.0));
    // The intercept shifts all values alike and drops out; a negative slope must not make the
    // deviation negative.
    stats.deviation = std::fabs(rescale.slope) * std::sqrt(std::max(variance, 0.0));
  }
  const double low = rescale.apply(sums.minimum);
  const double high = rescale.apply(sums.maximum);
  // A negative slope swaps the ends: raw 0 and 100 with slope -1 become 0 and -100.
  stats.minimum = std::min(low, high);
  stats.maximum = std::max(low, high);
  return stats;
}

}  // namespace

std::uint64_t pixel_stats_computations() { return computations; }

std::uint64_t Value_counts::count_of(int raw) const {
  if (raw < lowest_m || raw > highest_m) return 0;
  return counts_m[static_cast<std::size_t>(raw - base_m)];
}

void Value_counts::reset(int data_type, Rescale rescale) {
  // Clears just the counted range, everything else being zero already, so it must run before the
  // limits are reset. The storage and base_m stay for reuse.
  if (!empty())
    std::fill(counts_m.begin() + (lowest_m - base_m), counts_m.begin() + (highest_m - base_m + 1),
              std::uint64_t{0});
  data_type_m = data_type;
  lowest_m = 0;
  highest_m = -1;
  rescale_m = rescale;
}

void Value_counts::cover(int low, int high) {
  if (counts_m.empty()) {
    base_m = low;
    counts_m.assign(static_cast<std::size_t>(high - low + 1), 0);
    return;
  }
  if (low < base_m) {
    // With base 100 and low 90, ten zeros go in front and the existing counts keep their raw
    // values.
    counts_m.insert(counts_m.begin(), static_cast<std::size_t>(base_m - low), 0);
    base_m = low;
  }
  const auto needed = static_cast<std::size_t>(high - base_m + 1);
  if (counts_m.size() < needed) counts_m.resize(needed, 0);
}

void Value_counts::add(int raw, std::uint64_t count) {
  int low = 0;
  int high = 0;
  raw_range(data_type_m, low, high);
  // A zero count is dropped too, so lowest_m and highest_m are values really present.
  if (raw < low || raw > high || count == 0) return;
  cover(raw, raw);
  counts_m[static_cast<std::size_t>(raw - base_m)] += count;
  if (empty()) {
    lowest_m = highest_m = raw;
  } else {
    lowest_m = std::min(lowest_m, raw);
    highest_m = std::max(highest_m, raw);
  }
}

void Pixel_stats_engine::count_values(const Pixel_grid& grid, const Pixel_span_list& spans,
                                      Value_counts& counts) {
  const pixel_kernels::Kernels& kernels = pixel_kernels::best_kernels();
  // A copy, because a retry changes bits_stored; the change then holds for the remaining batches.
  Pixel_grid table_grid = grid;
  const Pixel_span* batch = spans.data();
  const Pixel_span* const end = spans.data() + spans.size();
  while (batch != end) {
    // Spans of at most merge_every pixels (a span is shorter than that).
    const Pixel_span* last = batch;
    std::int64_t pixels = 0;
    // Takes at least one span, so the outer loop advances. With at most 2^31 pixels in a batch no
    // 32-bit counter can overflow.
    do {
      pixels += clipped_length(grid, *last++);
    } while (last != end && pixels + clipped_length(grid, *last) <= merge_every);
    const auto entries = std::size_t{1} << pixel_kernels::table_bits(table_grid);
    const auto tables = static_cast<std::size_t>(pixel_kernels::table_count(table_grid));
    std::vector<std::uint32_t>& table = thread_counting_table(entries * tables);
    // Starts as an empty range, which survives when the batch touches no pixel inside the grid.
    int lowest = static_cast<int>(entries);
    int highest = -1;
    if (!kernels.count(table_grid, batch, last, table.data(), lowest, highest)) {
      // A value beyond the stored bits: this batch again with the whole range.
      std::fill(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(entries * tables), 0u);
      // Zero selects the 16-bit table for 16-bit pixels. Nothing from the failed batch has reached
      // counts yet, so repeating it counts no pixel twice.
      table_grid.bits_stored = 0;
      continue;
    }
    if (lowest <= highest) {
      const int zero = pixel_kernels::table_index_of_zero(table_grid);
      // Covering the batch's whole range at once spares the add calls below from growing the
      // storage value by value.
      counts.cover(lowest - zero, highest - zero);
      std::uint32_t* t = table.data();
      std::uint32_t* t2 = tables > 1 ? t + entries : nullptr;
      for (int i = lowest; i <= highest; ++i) {
        std::uint64_t c = t[i];
        t[i] = 0;
        if (t2 != nullptr) {
          c += t2[i];
          t2[i] = 0;
        }
        if (c != 0) counts.add(i - zero, c);
      }
    }
    batch = last;
  }
}

Pixel_stats Pixel_stats_engine::compute(const Pixel_grid& grid, const Pixel_span_list& spans,
                                        Rescale rescale, Value_counts* counts) {
  ++computations;
  // Done before the grid is checked, so an unusable grid leaves the caller with empty counts, not
  // those of an earlier shape.
  if (counts != nullptr) counts->reset(grid.data_type, rescale);
  if (grid.bits == nullptr || grid.width <= 0 || grid.height <= 0 || !is_supported(grid.data_type))
    return {};

  pixel_kernels::Sums sums;
  if (counts != nullptr) {
    // The sums follow from the counts: every pixel is touched once.
    count_values(grid, spans, *counts);
    for (int raw = counts->lowest_m; raw <= counts->highest_m; ++raw) {
      const std::uint64_t c = counts->counts_m[static_cast<std::size_t>(raw - counts->base_m)];
      if (c == 0) continue;
      // Raw values ascend, so the first one present is the minimum and the last one the maximum.
      if (sums.count == 0) sums.minimum = raw;
      sums.maximum = raw;
      sums.count += static_cast<std::int64_t>(c);
      sums.sum += static_cast<std::int64_t>(raw) * static_cast<std::int64_t>(c);
      // The square is formed in 64 bits and multiplied by the count in 128, which keeps the sum
      // exact.
      sums.sum2 += static_cast<unsigned __int128>(static_cast<std::int64_t>(raw) * raw) * c;
    }
    return finish(sums, rescale);
  }

  pixel_kernels::best_kernels().sums(grid, spans.data(), spans.data() + spans.size(), sums);
  return finish(sums, rescale);
}
