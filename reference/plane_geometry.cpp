/*
 * Maps between pixel and patient coordinates and works out where one image plane cuts another. For
 * a cut, slice_axes picks the slice's steeper axis, into_plane slides points along it into the
 * target's plane, and patient_to_pixel turns them into target pixels. Clipping works on doubles,
 * so to_pixel can round last. The functions keep no state, and the mappings rely on the unit,
 * perpendicular directions and positive spacings that is_usable_plane checks.
 */
#include "reference/plane_geometry.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Unit length and right angles are checked to this: header values carry
// six or so decimals.
constexpr double direction_tolerance = 1e-4;

bool finite(const Vector& v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool finite(const Pixel_point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// How the slice reaches the target: the axis that leaves the target's
// plane most steeply (`across`), the other one (`along`) and the slice's
// extent along it.
struct Slice_axes {
  Vector across;
  Vector along;
  bool along_is_row = false;
};

// Compares |axis . normal| for both slice axes. With 0.2 for the row and 0.98 for the column, the
// column becomes across and the row along.
std::optional<Slice_axes> slice_axes(const Image_plane& target, const Image_plane& slice) {
  const Vector normal = plane_normal(target);
  const double da = std::fabs(slice.row.dot(normal));
  const double db = std::fabs(slice.column.dot(normal));
  // For finite planes the axis chosen below has at least parallel_tolerance along the normal,
  // which keeps the division in into_plane away from zero.
  if (!(da >= parallel_tolerance || db >= parallel_tolerance)) return std::nullopt;
  if (da < db) return Slice_axes{slice.column, slice.row, true};
  return Slice_axes{slice.row, slice.column, false};
}

// X moved along `direction` into the target's plane.
Vector into_plane(const Image_plane& target, const Vector& point, const Vector& direction) {
  const Vector normal = plane_normal(target);
  // With the target at z = 0, normal (0, 0, 1), a point at z = 30 and direction (0, 0, -1), k is
  // -30 / -1 = 30 and the point lands on z = 0.
  const double k = (target.position - point).dot(normal) / direction.dot(normal);
  return point + direction * k;
}

}  // namespace

bool is_usable_plane(const Image_plane& plane) {
  if (!finite(plane.position) || !finite(plane.row) || !finite(plane.column)) return false;
  // The negated comparison also refuses a NaN spacing.
  if (!(plane.row_spacing > 0.0) || !(plane.column_spacing > 0.0)) return false;
  if (!std::isfinite(plane.row_spacing) || !std::isfinite(plane.column_spacing)) return false;
  return std::fabs(plane.row.length() - 1.0) < direction_tolerance &&
         std::fabs(plane.column.length() - 1.0) < direction_tolerance &&
         std::fabs(plane.row.dot(plane.column)) < direction_tolerance;
}

Vector plane_normal(const Image_plane& plane) { return plane.row.cross(plane.column); }

Vector pixel_to_patient(const Image_plane& plane, const Pixel_point& pixel) {
  // With row_spacing 0.5 and column_spacing 0.8, pixel (10, 20) lies 8 mm along row and 10 mm
  // along column.
  return plane.position + plane.row * (pixel.x * plane.column_spacing) +
         plane.column * (pixel.y * plane.row_spacing);
}

Pixel_point patient_to_pixel(const Image_plane& plane, const Vector& point) {
  const Vector q = point - plane.position;
  // An offset along the normal vanishes in both dot products, so a point off the plane gets the
  // pixel of its foot.
  return {q.dot(plane.row) / plane.column_spacing, q.dot(plane.column) / plane.row_spacing};
}

double signed_distance(const Image_plane& plane, const Vector& point) {
  return (point - plane.position).dot(plane_normal(plane));
}

bool planes_parallel(const Image_plane& target, const Image_plane& slice) {
  return !slice_axes(target, slice).has_value();
}

std::optional<Pixel_segment> plane_cut(const Image_plane& target, const Image_plane& slice) {
  const std::optional<Slice_axes> axes = slice_axes(target, slice);
  if (!axes) return std::nullopt;
  // Measured from the first pixel's centre, this ends one step past the last centre: 512 columns
  // of 0.5 mm give 256 mm, while the last centre is at 255.5 mm.
  const double extent =
      axes->along_is_row ? slice.width * slice.column_spacing : slice.height * slice.row_spacing;
  const Vector far_edge = slice.position + axes->along * extent;
  return Pixel_segment{patient_to_pixel(target, into_plane(target, slice.position, axes->across)),
                       patient_to_pixel(target, into_plane(target, far_edge, axes->across))};
}

std::optional<Pixel_point> slice_point_on_cut(const Image_plane& target, const Image_plane& slice,
                                              const Pixel_point& in_slice) {
  const std::optional<Slice_axes> axes = slice_axes(target, slice);
  if (!axes) return std::nullopt;
  // The axes are chosen as in plane_cut, so the result falls on the same line; the other
  // coordinate of in_slice has no effect.
  const double offset =
      axes->along_is_row ? in_slice.x * slice.column_spacing : in_slice.y * slice.row_spacing;
  const Vector on_axis = slice.position + axes->along * offset;
  return patient_to_pixel(target, into_plane(target, on_axis, axes->across));
}

std::optional<Pixel_segment> clip_segment(const Pixel_segment& segment, double x_min, double y_min,
                                          double x_max, double y_max) {
  if (!finite(segment.first) || !finite(segment.second)) return std::nullopt;
  if (x_min > x_max || y_min > y_max) return std::nullopt;
  // Liang-Barsky: the segment is first + t * (second - first), 0 <= t <= 1;
  // each edge narrows [t0, t1].
  const double dx = segment.second.x - segment.first.x;
  const double dy = segment.second.y - segment.first.y;
  double t0 = 0.0;
  double t1 = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {segment.first.x - x_min, x_max - segment.first.x, segment.first.y - y_min,
                       y_max - segment.first.y};
  // From (-10, 5) to (30, 5) in [0, 20] x [0, 10], the left edge gives t0 = 10 / 40 = 0.25 and the
  // right edge t1 = 30 / 40 = 0.75, so the ends become x = 0 and x = 20.
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return std::nullopt;  // parallel to this edge and outside it
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p enters through this edge and can only raise t0; a positive p leaves and can
    // only lower t1. The segment misses once the two would cross.
    if (p[i] < 0.0) {
      if (t > t1) return std::nullopt;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return std::nullopt;
      if (t < t1) t1 = t;
    }
  }
  Pixel_segment clipped{{segment.first.x + t0 * dx, segment.first.y + t0 * dy},
                        {segment.first.x + t1 * dx, segment.first.y + t1 * dy}};
  // Rounding in t may step a hair outside; the ends stay in the rectangle.
  for (Pixel_point* end : {&clipped.first, &clipped.second}) {
    end->x = std::fmin(std::fmax(end->x, x_min), x_max);
    end->y = std::fmin(std::fmax(end->y, y_min), y_max);
  }
  return clipped;
}

std::optional<Pixel_segment> clip_to_image(const Pixel_segment& segment, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  return clip_segment(segment, 0.0, 0.0, width - 1.0, height - 1.0);
}

bool rounds_inside(const Pixel_point& point, int width, int height) {
  if (!finite(point)) return false;
  const double x = point.x + 0.5;
  const double y = point.y + 0.5;
  // Tested before truncation, so x = -0.7 is refused although to_pixel would turn it into 0.
  return x >= 0.0 && y >= 0.0 && x < width && y < height;
}

namespace {
int round_coordinate(double v) {
  const double shifted = std::trunc(v + 0.5);
  // Converting a double outside the int range is undefined, so the limits are applied before the
  // cast. NaN fails this comparison too and yields the minimum.
  if (!(shifted > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (!(shifted < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(shifted);
}
}  // namespace

QK_Point to_pixel(const Pixel_point& point) {
  return {round_coordinate(point.x), round_coordinate(point.y)};
}

namespace plane_geometry_detail {
bool nearer(double distance, int index, double best, int best_index, int start) {
  if (best_index < 0) return true;
  if (distance != best) return distance < best;
  // With start 5, index 7 beats index 2 (2 against 3), but index 8 does not (3 against 3), so the
  // earlier find stays. Widening to long long keeps the subtraction from overflowing.
  return std::abs(static_cast<long long>(index) - start) <
         std::abs(static_cast<long long>(best_index) - start);
}
}  // namespace plane_geometry_detail
