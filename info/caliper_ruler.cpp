/*
 * Computes a centred ruler and its ticks as plain lines, without drawing them. The input is
 * checked first, then centimetres become device pixels, and the side decides the axis and which
 * way the ticks point. A side other than right, left or top is laid out as bottom.
 */
#include "info/caliper_ruler.h"

#include <cmath>

namespace {

constexpr int edge_distance_near = 5;  // the left and top rulers
constexpr int edge_distance_far = 6;   // the right and bottom rulers

}  // namespace

std::optional<Caliper_ruler> make_caliper_ruler(int side, int length, double spacing_mm,
                                                double zoom, int width, int height, int thickness) {
  // The negated comparisons also reject NaN.
  if (!(spacing_mm > 0.0) || !(zoom > 0.0) || !std::isfinite(spacing_mm) || !std::isfinite(zoom))
    return std::nullopt;
  if (length < 1 || length > max_caliper_length) return std::nullopt;
  // Length 5, spacing 0.2 and zoom 2 give 50 / 0.1 = 500 pixels; adding 0.5 rounds to nearest.
  const double pixels = 10.0 * length / (spacing_mm / zoom) + 0.5;
  // Must precede the cast, which is undefined for values beyond int.
  if (!(pixels < max_ruler_pixels)) return std::nullopt;
  const int n = static_cast<int>(pixels);
  const int tick = 2 * thickness;

  Caliper_ruler ruler;
  const bool vertical = side == caliper_side::right || side == caliper_side::left;
  if (vertical) {
    const int x = side == caliper_side::right ? width - edge_distance_far : edge_distance_near;
    const int toward_inside = side == caliper_side::right ? -tick : tick;
    const int y0 = height / 2 - n / 2;
    ruler.line = QK_Line(x, y0, x, y0 + n);
    for (int i = 0; i <= length; ++i) {
      // Multiplying first puts the last tick exactly at the line's end; the limits on length and
      // pixels keep the product within int.
      const int y = y0 + i * n / length;
      ruler.ticks.emplace_back(x + toward_inside, y, x, y);
    }
  } else {
    const int y = side == caliper_side::top ? edge_distance_near : height - edge_distance_far;
    const int toward_inside = side == caliper_side::top ? tick : -tick;
    const int x0 = width / 2 - n / 2;
    ruler.line = QK_Line(x0, y, x0 + n, y);
    for (int i = 0; i <= length; ++i) {
      const int x = x0 + i * n / length;
      ruler.ticks.emplace_back(x, y + toward_inside, x, y);
    }
  }
  return ruler;
}
