/*
 * Checks and unpacks a float table of viewing angles, and finds the image that best fits a pointer
 * movement. virtual_3d_target turns a displacement into a wanted angle pair, and
 * nearest_virtual_3d_image compares that pair with the table entries through virtual_3d_distance.
 * The functions share no state.
 */
#include "tools/virtual_3d.h"

#include <algorithm>
#include <cmath>

namespace {

// Angles and counts beyond this are no table a host meant to give.
constexpr double value_limit = 1.0e6;
constexpr int full_turn = 360;
constexpr int half_turn = 180;
constexpr int max_elevation = 90;

// The bound also keeps the later casts to integers in range, since converting a float that does
// not fit is undefined.
bool usable(float v) { return std::isfinite(v) && std::fabs(v) <= value_limit; }

}  // namespace

std::optional<Virtual_3d_table> read_virtual_3d_table(const float* values, unsigned count) {
  constexpr unsigned min_count = 6;
  if (values == nullptr || count < min_count) return std::nullopt;
  if (!usable(values[0]) || !usable(values[1])) return std::nullopt;
  const long long n = static_cast<long long>(values[0]);
  const long long current = static_cast<long long>(values[1]);
  // Two images need 2 + 2 * 2 = 6 values. A single image would need only 4, but the minimum count
  // above still asks for 6.
  if (n < 1 || 2 + 2 * n > static_cast<long long>(count)) return std::nullopt;
  if (current < 0 || current >= n) return std::nullopt;
  Virtual_3d_table table;
  table.current = static_cast<int>(current);
  table.angles.reserve(static_cast<std::size_t>(n));
  for (long long i = 0; i < n; ++i) {
    const float h = values[2 + 2 * i];
    const float v = values[3 + 2 * i];
    if (!usable(h) || !usable(v)) return std::nullopt;
    table.angles.emplace_back(static_cast<int>(h), static_cast<int>(v));
  }
  return table;
}

QK_Point virtual_3d_target(const QK_Point& current, long long dx, long long dy) {
  const double h = std::trunc(current.x_m + (static_cast<double>(dx) + 1.0) * 0.5);
  const double v = std::trunc(current.y_m + (static_cast<double>(dy) + 1.0) * 0.5);
  // fmod keeps the sign of its argument, hence the correction: 370 becomes 10, while -10 stays -10
  // and is then raised to 350.
  double horizontal = std::fmod(h, full_turn);
  if (horizontal < 0.0) horizontal += full_turn;
  const double vertical =
      std::clamp(v, -static_cast<double>(max_elevation), static_cast<double>(max_elevation));
  return {static_cast<int>(horizontal), static_cast<int>(vertical)};
}

double virtual_3d_distance(const QK_Point& a, const QK_Point& b) {
  const double dh = static_cast<double>(a.x_m) - b.x_m;
  const double dv = static_cast<double>(a.y_m) - b.y_m;
  const double adh = std::fabs(dh);
  // The weight acts on the square: with equal vertical angles, 40 degrees apart counts as 20 and
  // 100 degrees as about 31.6.
  const double weight = adh < 30.0 ? 1.0 : (adh < 90.0 ? 0.25 : 0.1);
  return std::sqrt(weight * dh * dh + dv * dv);
}

int nearest_virtual_3d_image(const Virtual_3d_table& table, const QK_Point& target) {
  int best = -1;
  double best_distance = 1.0e9;
  // The unrounded distance decides: rounding the best one so far would let
  // a farther image win over a nearer one that comes later.
  const auto consider = [&](int index, const QK_Point& angles) {
    const double d = virtual_3d_distance(angles, target);
    if (d < best_distance) {
      best = index;
      best_distance = d;
    }
  };
  for (std::size_t i = 0; i < table.angles.size(); ++i) {
    const QK_Point& a = table.angles[i];
    const int index = static_cast<int>(i);
    consider(index, a);
    // Lets the search cross the 0/360 seam: for a target of 5, an image at 355 is also tried at
    // -5, which is 10 degrees away instead of 350.
    if (a.x_m > half_turn) consider(index, QK_Point(a.x_m - full_turn, a.y_m));
    if (a.x_m < half_turn) consider(index, QK_Point(a.x_m + full_turn, a.y_m));
  }
  return best;
}
