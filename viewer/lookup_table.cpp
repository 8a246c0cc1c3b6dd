#include "viewer/lookup_table.h"

#include <algorithm>
#include <cmath>

#include "host/image_data.h"
#include "viewer/pixel_buffer.h"

double Lookup_table::window_value_s(double value, double center, double width) {
  width = std::max(width, 1.0);
  const double low = center - 0.5 - (width - 1.0) / 2.0;
  const double high = center - 0.5 + (width - 1.0) / 2.0;
  if (value <= low) return 0.0;
  if (value > high) return 255.0;
  if (width <= 1.0) return 255.0;
  return ((value - (center - 0.5)) / (width - 1.0) + 0.5) * 255.0;
}

namespace {

// The display value of table entry i.
struct Entry_function {
  const Window_parameters& p;
  long long first;
  int shift;
  std::uint8_t operator()(long long i) const {
    const double stored = static_cast<double>(first + (i << shift));
    const double value = stored * p.slope + p.intercept;
    double shown = Lookup_table::window_value_s(value, p.center, p.width);
    if (p.invert) shown = 255.0 - shown;
    return static_cast<std::uint8_t>(std::clamp(std::lround(shown), 0L, 255L));
  }
};

// The entry function is monotonic in i (the window is, and so is the linear
// rescale), so a run whose two ends map to the same value maps to it
// throughout: the table is filled run by run, with a few evaluations for
// each of the at most 256 steps instead of one for every entry.
void fill_monotonic(const Entry_function& entry, std::vector<std::uint8_t>& table, long long lo,
                    long long hi, std::uint8_t at_lo, std::uint8_t at_hi) {
  while (true) {
    if (at_lo == at_hi) {
      std::fill(table.begin() + lo, table.begin() + hi + 1, at_lo);
      return;
    }
    if (hi - lo <= 1) {
      table[static_cast<std::size_t>(lo)] = at_lo;
      table[static_cast<std::size_t>(hi)] = at_hi;
      return;
    }
    const long long mid = lo + (hi - lo) / 2;
    const std::uint8_t at_mid = entry(mid);
    fill_monotonic(entry, table, lo, mid, at_lo, at_mid);
    lo = mid;
    at_lo = at_mid;
  }
}

}  // namespace

void Lookup_table::update(const Window_parameters& parameters) {
  if (built_m && parameters == parameters_m) return;
  parameters_m = parameters;
  built_m = true;
  ++version_m;
  long long first = 0;
  long long count = 65536;
  shift_m = 0;
  switch (parameters.data_type) {
    case Pixel_storage::unsigned_8:
    case Pixel_buffer::rgb_8:
      count = 256;
      break;
    case Pixel_storage::signed_16:
      first = -32768;
      break;
    case Pixel_buffer::signed_32:
      first = std::min(parameters.first_value, parameters.last_value);
      count = std::max(parameters.first_value, parameters.last_value) - first + 1;
      while ((count + (1ll << shift_m) - 1) >> shift_m > max_entries) ++shift_m;
      count = (count + (1ll << shift_m) - 1) >> shift_m;
      break;
    default:
      break;
  }
  first_m = static_cast<int>(first);
  table_m.resize(static_cast<std::size_t>(count));
  const Entry_function entry{parameters, first, shift_m};
  fill_monotonic(entry, table_m, 0, count - 1, entry(0), entry(count - 1));
}
