#include "host/um_calculate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Real_point {
  double x = 0.0;
  double y = 0.0;
};

Real_point operator-(const Real_point& p, const Real_point& q) { return {p.x - q.x, p.y - q.y}; }
double dot(const Real_point& p, const Real_point& q) { return p.x * q.x + p.y * q.y; }
double cross(const Real_point& p, const Real_point& q) { return p.x * q.y - p.y * q.x; }
double length2(const Real_point& p) { return dot(p, p); }

// End `index` (0 first, 1 second) of a line, with y scaled by the aspect.
Real_point end_of(const QK_Line& line, int index, double aspect) {
  const QK_Point& p = index == 0 ? line.first_m : line.second_m;
  return {static_cast<double>(p.x_m), p.y_m * aspect};
}

// The vertex ends (0 first, 1 second) of the two lines.
struct Vertex_ends {
  int first = 1;
  int second = 0;
};

Vertex_ends nearest_ends(const QK_Line& l1, const QK_Line& l2, double aspect) {
  // Ties keep the order of a shared vertex: the first line's second end
  // with the second line's first end.
  static constexpr Vertex_ends order[] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}};
  Vertex_ends best = order[0];
  double best_d2 = -1.0;
  for (const Vertex_ends& v : order) {
    const double d2 = length2(end_of(l1, v.first, aspect) - end_of(l2, v.second, aspect));
    if (best_d2 < 0.0 || d2 < best_d2) {
      best = v;
      best_d2 = d2;
    }
  }
  return best;
}

// The end of a line nearer to `c`; the preferred end on a tie.
int end_nearer_to(const QK_Line& line, const Real_point& c, double aspect, int preferred) {
  const double d_first = length2(end_of(line, 0, aspect) - c);
  const double d_second = length2(end_of(line, 1, aspect) - c);
  if (d_first == d_second) return preferred;
  return d_first < d_second ? 0 : 1;
}

}  // namespace

double UM_calculate_distance(QK_Point p1, QK_Point p2, double a, double b) {
  const double dx = (static_cast<double>(p2.x_m) - p1.x_m) * b;
  const double dy = (static_cast<double>(p2.y_m) - p1.y_m) * a;
  return std::sqrt(dx * dx + dy * dy);
}

double UM_calculate_angle(const QK_Line& first, const QK_Line& second, double aspect,
                          Angle_position& position) {
  if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = 1.0;
  const Real_point d1 = end_of(first, 1, aspect) - end_of(first, 0, aspect);
  const Real_point d2 = end_of(second, 1, aspect) - end_of(second, 0, aspect);

  Vertex_ends v;
  const double denominator = cross(d1, d2);
  if (denominator != 0.0) {
    // Crossing of the infinite lines: first.first + t * d1.
    const Real_point p1 = end_of(first, 0, aspect);
    const double t = cross(end_of(second, 0, aspect) - p1, d2) / denominator;
    const Real_point c{p1.x + t * d1.x, p1.y + t * d1.y};
    v = {end_nearer_to(first, c, aspect, 1), end_nearer_to(second, c, aspect, 0)};
  } else {
    v = nearest_ends(first, second, aspect);
  }
  const int far1 = 1 - v.first;
  const int far2 = 1 - v.second;
  position = static_cast<Angle_position>(far1 * 10 + far2);

  const Real_point u1 = end_of(first, far1, aspect) - end_of(first, v.first, aspect);
  const Real_point u2 = end_of(second, far2, aspect) - end_of(second, v.second, aspect);
  const double norms = std::sqrt(length2(u1)) * std::sqrt(length2(u2));
  if (!(norms > 0.0)) return 0.0;
  // Rounding can take the cosine of (anti)parallel lines just beyond +-1.
  const double cosine = std::clamp(dot(u1, u2) / norms, -1.0, 1.0);
  return std::acos(cosine) * 180.0 / std::numbers::pi;
}

double UM_calculate_area(const std::vector<QK_Point>& vertices, double a, double b) {
  if (vertices.size() < 3) return 0.0;
  // Shoelace sum; each cross term is exact in 64 bits for any int coordinates.
  long double twice_area = 0.0L;
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const QK_Point& p = vertices[i];
    const QK_Point& q = vertices[(i + 1) % vertices.size()];
    twice_area += static_cast<long double>(static_cast<long long>(p.x_m) * q.y_m -
                                           static_cast<long long>(q.x_m) * p.y_m);
  }
  return static_cast<double>(std::fabs(twice_area) / 2.0L) * a * b;
}
