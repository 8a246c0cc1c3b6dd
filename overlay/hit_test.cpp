#include "overlay/hit_test.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "host/image_pipeline.h"

namespace {

// A point is farther than about 4.1 pixels from a line from here on.
constexpr double line_distance2_limit = 17.0;
// Half-width of the band around a circle's rim.
constexpr double circle_rim_band = 5.0;
// Relative half-width of the band around an ellipse's rim.
constexpr double ellipse_rim_band = 0.1;

// Device and image coordinates come from stored records and may be anywhere
// in the int range: differences and bounds are taken in wider types.
using Wide = long long;

int clamp_to_int(Wide value) { return static_cast<int>(std::clamp<Wide>(value, INT_MIN, INT_MAX)); }

QK_Point to_device(const Image_pipeline* pipe, QK_Point p) {
  pipe->transform_point(p);
  return p;
}

bool within_tolerance_real(double px, double py, int x, int y) {
  return px - hit_tolerance <= x && x <= px + hit_tolerance && py - hit_tolerance <= y &&
         y <= py + hit_tolerance;
}

// Box test shared by the circle tests: the device circle grown by the tolerance.
bool in_circle_box(QK_Point c, double radius, int x, int y) {
  // |centre| + radius stays far inside the long long range.
  return static_cast<Wide>(c.x_m - radius) - hit_tolerance <= x &&
         x <= static_cast<Wide>(c.x_m + radius) + hit_tolerance &&
         static_cast<Wide>(c.y_m - radius) - hit_tolerance <= y &&
         y <= static_cast<Wide>(c.y_m + radius) + hit_tolerance;
}

double distance_to(QK_Point c, int x, int y) {
  const double dx = x - c.x_m;
  const double dy = y - c.y_m;
  return std::sqrt(dx * dx + dy * dy);
}

// Where a point lies with respect to the edge p-q: 0 on the line through it.
// The differences take 33 bits and their products 66, so the products are
// exact only in 128 bits.
int edge_side(QK_Point p, QK_Point q, int x, int y) {
  const __int128 product =
      static_cast<__int128>(static_cast<Wide>(y) - p.y_m) * (static_cast<Wide>(q.x_m) - p.x_m) -
      static_cast<__int128>(static_cast<Wide>(q.y_m) - p.y_m) * (static_cast<Wide>(x) - p.x_m);
  return product > 0 ? 1 : product < 0 ? -1 : 0;
}

bool in_edge_box(QK_Point p, QK_Point q, int x, int y) {
  return std::min(p.x_m, q.x_m) <= x && x <= std::max(p.x_m, q.x_m) &&
         std::min(p.y_m, q.y_m) <= y && y <= std::max(p.y_m, q.y_m);
}

}  // namespace

double dist2_line_point(QK_Line line, int x, int y) {
  // Differences of ints are exact in double; so are the products and sums
  // below for coordinates up to 2^26, beyond which the result is close.
  const double px = static_cast<double>(x) - line.first_m.x_m;
  const double py = static_cast<double>(y) - line.first_m.y_m;
  const double dx = static_cast<double>(line.second_m.x_m) - line.first_m.x_m;
  const double dy = static_cast<double>(line.second_m.y_m) - line.first_m.y_m;
  if (dx == 0.0 && dy == 0.0) return px * px + py * py;
  const double t = (py * dy + px * dx) / (dy * dy + dx * dx);
  const double ex = dx * t - px;
  const double ey = dy * t - py;
  return ex * ex + ey * ey;
}

int win_check_line_point(QK_Line line, int x, int y, int& where) {
  const QK_Point& a = line.first_m;
  const QK_Point& b = line.second_m;
  if (x < Wide{std::min(a.x_m, b.x_m)} - hit_tolerance ||
      x > Wide{std::max(a.x_m, b.x_m)} + hit_tolerance ||
      y < Wide{std::min(a.y_m, b.y_m)} - hit_tolerance ||
      y > Wide{std::max(a.y_m, b.y_m)} + hit_tolerance)
    return 0;
  if (dist2_line_point(line, x, y) >= line_distance2_limit) return 0;
  if (within_tolerance(a, x, y)) {
    where = 1;
  } else if (within_tolerance(b, x, y)) {
    where = 2;
  } else {
    where = 3;
  }
  return 1;
}

int check_line_point(QK_Line line, const Image_pipeline* pipe, int x, int y, int& where) {
  if (pipe == nullptr) return 0;
  return win_check_line_point({to_device(pipe, line.first_m), to_device(pipe, line.second_m)}, x, y,
                              where);
}

int win_check_triangle_point(QK_Point a, QK_Point b, QK_Point c, int x, int y, int& where) {
  const int d1 = edge_side(a, b, x, y);
  const int d2 = edge_side(b, c, x, y);
  const int d3 = edge_side(c, a, x, y);
  if ((d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0)) {
    where = 2;
  } else if ((d1 == 0 && in_edge_box(a, b, x, y)) || (d2 == 0 && in_edge_box(b, c, x, y)) ||
             (d3 == 0 && in_edge_box(c, a, x, y))) {
    where = 1;
  } else {
    where = 0;
  }
  return where != 0 ? 1 : 0;
}

int check_triangle_point(QK_Point a, QK_Point b, QK_Point c, const Image_pipeline* pipe, int x,
                         int y, int& where) {
  if (pipe == nullptr) return 0;
  return win_check_triangle_point(to_device(pipe, a), to_device(pipe, b), to_device(pipe, c), x, y,
                                  where);
}

int check_circle_point(QK_Ellipse circle, const Image_pipeline* pipe, int x, int y, int& where) {
  if (pipe == nullptr) return 0;
  const QK_Point c = to_device(pipe, circle.center_m);
  const QK_Point rim = to_device(
      pipe,
      QK_Point(clamp_to_int(Wide{circle.center_m.x_m} + circle.x_radius_m), circle.center_m.y_m));
  const double radius = dist_point_point(c, rim);
  if (!in_circle_box(c, radius, x, y)) return 0;
  if (within_tolerance(c, x, y)) {
    where = 1;
    return 1;
  }
  if (std::fabs(radius - distance_to(c, x, y)) < circle_rim_band) {
    where = 2;
    return 1;
  }
  return 0;
}

int check_circle_interior(QK_Ellipse circle, const Image_pipeline* pipe, int x, int y) {
  if (pipe == nullptr) return 0;
  const QK_Point c = to_device(pipe, circle.center_m);
  const double radius = circle.x_radius_m;
  if (!in_circle_box(c, radius, x, y)) return 0;
  return distance_to(c, x, y) < radius ? 1 : 0;
}

int check_ellipse_point(QK_Ellipse ellipse, const Image_pipeline* pipe, int x, int y, int& where) {
  if (pipe == nullptr) return 0;
  const QK_Point corner(clamp_to_int(ellipse.center_m.x_m + std::abs(Wide{ellipse.x_radius_m})),
                        clamp_to_int(ellipse.center_m.y_m + std::abs(Wide{ellipse.y_radius_m})));
  const QK_Point c = to_device(pipe, ellipse.center_m);
  const QK_Point q = to_device(pipe, corner);
  const double a = std::fabs(static_cast<double>(c.x_m) - q.x_m);
  const double b = std::fabs(static_cast<double>(c.y_m) - q.y_m);
  const double left = c.x_m - a;
  const double right = c.x_m + a;
  const double top = c.y_m - b;
  const double bottom = c.y_m + b;
  if (x < static_cast<Wide>(left) - hit_tolerance || x > static_cast<Wide>(right) + hit_tolerance ||
      y < static_cast<Wide>(top) - hit_tolerance || y > static_cast<Wide>(bottom) + hit_tolerance)
    return 0;
  if (within_tolerance(c, x, y)) {
    where = 1;
    return 1;
  }
  if (within_tolerance_real(right, bottom, x, y) || within_tolerance_real(right, top, x, y) ||
      within_tolerance_real(left, bottom, x, y) || within_tolerance_real(left, top, x, y)) {
    where = 2;
    return 1;
  }
  // A flat ellipse has no rim band beyond its centre and corners.
  if (a == 0.0 || b == 0.0) return 0;
  const double dy = static_cast<double>(y) - c.y_m;
  const double dx = static_cast<double>(x) - c.x_m;
  const double v = dy * dy / (b * b) + dx * dx / (a * a);
  if (std::fabs(v - 1.0) < ellipse_rim_band) {
    where = 0;
    return 1;
  }
  return 0;
}

double dist_point_point(QK_Point a, QK_Point b) {
  const double dx = static_cast<double>(a.x_m) - b.x_m;
  const double dy = static_cast<double>(a.y_m) - b.y_m;
  return std::sqrt(dx * dx + dy * dy);
}

int manhattan_dist_point_point(QK_Point a, QK_Point b) {
  return clamp_to_int(std::abs(Wide{a.y_m} - b.y_m) + std::abs(Wide{a.x_m} - b.x_m));
}

bool rectangle_contains(const QK_Rectangle& rect, QK_Point p) {
  const auto [x_lo, x_hi] = std::minmax(rect.ul_m.x_m, rect.lr_m.x_m);
  const auto [y_lo, y_hi] = std::minmax(rect.ul_m.y_m, rect.lr_m.y_m);
  return p.x_m >= x_lo && p.x_m <= x_hi && p.y_m >= y_lo && p.y_m <= y_hi;
}
