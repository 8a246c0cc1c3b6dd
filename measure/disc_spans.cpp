/*
 * Describes a disc by an integer squared radius and a rounded half-size, then lists the pixels it
 * covers as one horizontal run per row, clipped to the grid. The half-size bounds the rows
 * visited, while the squared radius decides each row's half-width. Radii too large for 64-bit
 * squares take a separate 128-bit path.
 */
#include "measure/disc_spans.h"

#include <algorithm>
#include <cmath>

namespace {

// floor(sqrt(n)) for 0 <= n < 2^68, exact.
std::int64_t integer_sqrt(__int128 n) {
  // The conversion to double may round n, so this root is only an estimate; the two loops step it
  // to the exact floor.
  auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
  while (root > 0 && static_cast<__int128>(root) * root > n) --root;
  while (static_cast<__int128>(root + 1) * (root + 1) <= n) ++root;
  return root;
}

}  // namespace

Disc disc_through(QK_Point centre, QK_Point rim) {
  const double dx = static_cast<double>(rim.x_m) - centre.x_m;
  const double dy = static_cast<double>(rim.y_m) - centre.y_m;
  const double r2 = std::trunc(dx * dx + dy * dy + 0.5);
  Disc disc;
  disc.centre_m = centre;
  disc.radius2_m = static_cast<__int128>(r2);
  disc.box_half_m = static_cast<std::int64_t>(std::sqrt(r2) + 0.5);
  return disc;
}

void disc_spans(const Disc& disc, int width, int height, Pixel_span_list& spans) {
  spans.clear();
  if (width <= 0 || height <= 0) return;
  const std::int64_t cx = disc.centre_m.x_m;
  const std::int64_t cy = disc.centre_m.y_m;
  const std::int64_t r = disc.box_half_m;
  const std::int64_t row_begin = std::max<std::int64_t>(cy - r, 0);
  const std::int64_t row_end = std::min<std::int64_t>(cy + r, height - 1);
  if (disc.radius2_m >= (static_cast<__int128>(1) << 62)) {
    // Beyond any disc within the clamped coordinates: a square root per row.
    for (std::int64_t y = row_begin; y <= row_end; ++y) {
      const std::int64_t dy = y - cy;
      const __int128 rest = disc.radius2_m - static_cast<__int128>(dy) * dy;
      if (rest < 0) continue;
      const std::int64_t half = std::min(integer_sqrt(rest), r);
      append_span(spans, static_cast<int>(y), cx - half, cx + half, width);
    }
    return;
  }
  // From row to row the half-width changes by little: it is carried over
  // and corrected, exactly, in 64-bit integers.
  const auto r2 = static_cast<std::int64_t>(disc.radius2_m);
  std::int64_t half = -1;
  for (std::int64_t y = row_begin; y <= row_end; ++y) {
    const std::int64_t dy = y - cy;
    const std::int64_t rest = r2 - dy * dy;
    // A rounded-up box reaches past the disc: r2 = 3 gives r = 2, and at dy = 2 rest is -1.
    if (rest < 0) continue;
    // Seeded once, on the first row that meets the disc. With r2 = 25 the rows dy = -5, -4, -3
    // then give 0, 3, 4.
    if (half < 0) half = integer_sqrt(rest);
    while ((half + 1) * (half + 1) <= rest) ++half;
    while (half * half > rest) --half;
    const std::int64_t clipped = std::min(half, r);
    append_span(spans, static_cast<int>(y), cx - clipped, cx + clipped, width);
  }
}
