/*
 * Finds a point and a direction shared by both planes, then turns the slice's span along one axis
 * into two target pixels. That segment is clipped to the target one axis at a time, and an empty
 * remainder gives no result.
 */
#include "tests/reference/independent_cut.h"

#include <algorithm>
#include <cmath>

std::optional<std::pair<Pixel_point, Pixel_point>> independent_cut(const Image_plane& target,
                                                                   const Image_plane& slice) {
  const Vector n1 = target.row.cross(target.column);
  const Vector n2 = slice.row.cross(slice.column);
  const Vector dir = n1.cross(n2);
  if (dir.length() < 1e-5) return std::nullopt;
  const double d1 = n1.dot(target.position);
  const double d2 = n2.dot(slice.position);
  const double n11 = n1.dot(n1), n22 = n2.dot(n2), n12 = n1.dot(n2);
  // For dir = n1 x n2 this equals dir's squared length, so the parallel test above also keeps the
  // divisions by it from zero.
  const double det = n11 * n22 - n12 * n12;
  const Vector x0 = n1 * ((d1 * n22 - d2 * n12) / det) + n2 * ((d2 * n11 - d1 * n12) / det);
  // The axis less inclined to the target's normal carries the ends, which keeps du, the divisor
  // below, away from zero.
  const bool along_row = std::fabs(slice.column.dot(n1)) > std::fabs(slice.row.dot(n1));
  const Vector t1 = along_row ? slice.row : slice.column;
  const double extent =
      along_row ? slice.width * slice.column_spacing : slice.height * slice.row_spacing;
  const double u0 = (x0 - slice.position).dot(t1);
  const double du = dir.dot(t1);
  auto pixel = [&](double s) {
    const Vector q = x0 + dir * s - target.position;
    return Pixel_point{q.dot(target.row) / target.column_spacing,
                       q.dot(target.column) / target.row_spacing};
  };
  Pixel_point a = pixel(-u0 / du);
  Pixel_point b = pixel((extent - u0) / du);
  // Limit a + t (b - a) to the pixel centres, one axis at a time.
  double lo = 0.0, hi = 1.0;
  auto limit = [&](double p0, double p1, double max) {
    const double d = p1 - p0;
    if (d == 0.0) {
      // A line parallel to this axis and outside it has no valid t; hi below lo's start of 0
      // forces the empty result.
      if (p0 < 0.0 || p0 > max) hi = -1.0;
      return;
    }
    // From -10 to 90 with max 99, ta is 0.1 and tb 1.09, so lo rises to 0.1 and hi stays 1.
    const double ta = (0.0 - p0) / d, tb = (max - p0) / d;
    lo = std::max(lo, std::min(ta, tb));
    hi = std::min(hi, std::max(ta, tb));
  };
  limit(a.x, b.x, target.width - 1.0);
  limit(a.y, b.y, target.height - 1.0);
  if (lo > hi) return std::nullopt;
  const Pixel_point first{a.x + lo * (b.x - a.x), a.y + lo * (b.y - a.y)};
  const Pixel_point second{a.x + hi * (b.x - a.x), a.y + hi * (b.y - a.y)};
  return std::make_pair(first, second);
}
