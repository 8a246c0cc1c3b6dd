// Plane geometry of images in patient space, shared by the localizer lines,
// the scout lines and the 3D crosshair. Pure functions in double precision;
// nothing here converts to integer pixels except to_pixel, which is only
// applied to coordinates already clipped to an image.
//
// Conventions (those of DICOM): an image's position is the patient position
// (mm) of the centre of its first pixel; its row direction is the direction
// of increasing column index (x), its column direction that of increasing
// row index (y). The row spacing is the distance between rows (the step in
// y), the column spacing the distance between columns (the step in x).
// Pixel (x, y) lies at P + x * column_spacing * R + y * row_spacing * C.
#pragma once

#include <optional>

#include "host/qk_types.h"
#include "host/vector.h"

// Two planes count as parallel when both in-plane axes of one leave the
// other's plane by less than this (|axis . normal| of unit vectors, the sine
// of the angle between them: about 0.00057 degrees).
inline constexpr double parallel_tolerance = 1e-5;

struct Image_plane {
  Vector position;
  Vector row;                   // unit direction of increasing x
  Vector column;                // unit direction of increasing y
  double row_spacing = 0.0;     // between rows: the y step, mm
  double column_spacing = 0.0;  // between columns: the x step, mm
  int width = 0;
  int height = 0;
};

// A point in an image's pixel coordinates, not yet rounded.
struct Pixel_point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Pixel_point&) const = default;
};

struct Pixel_segment {
  Pixel_point first;
  Pixel_point second;
};

// True when every value is finite, both spacings are > 0 and the two
// directions are unit vectors at right angles (within 1e-4): the mappings
// below are only meaningful for such planes.
bool is_usable_plane(const Image_plane& plane);

// N = R x C.
Vector plane_normal(const Image_plane& plane);
Vector pixel_to_patient(const Image_plane& plane, const Pixel_point& pixel);
// The pixel coordinates of the foot of X on the plane.
Pixel_point patient_to_pixel(const Image_plane& plane, const Vector& point);
// (X - P) . N: positive on the side the normal points to.
double signed_distance(const Image_plane& plane, const Vector& point);

// True when neither in-plane axis of `slice` leaves `target`'s plane by
// parallel_tolerance or more.
bool planes_parallel(const Image_plane& target, const Image_plane& slice);

// The line where `slice`'s plane cuts `target`'s plane, in target pixel
// coordinates, not clipped. The slice axis that leaves the target's plane
// most steeply (the row direction when both are equally steep) carries the
// slice's two far edges across the other axis into the target's plane: the
// first end comes from the slice's position, the second from the far edge
// (width * column spacing along the row direction, or height * row spacing
// along the column direction). Nothing for parallel planes.
std::optional<Pixel_segment> plane_cut(const Image_plane& target, const Image_plane& slice);

// The point (x, y) of `slice` (its pixels), reduced to its coordinate along
// the slice's flatter axis and carried along the steep axis into `target`'s
// plane: the point of plane_cut's line that corresponds to it. Nothing for
// parallel planes.
std::optional<Pixel_point> slice_point_on_cut(const Image_plane& target, const Image_plane& slice,
                                              const Pixel_point& in_slice);

// The part of the segment inside [x_min, x_max] x [y_min, y_max], or nothing
// when it misses the rectangle (or is not finite). The ends keep their order.
std::optional<Pixel_segment> clip_segment(const Pixel_segment& segment, double x_min, double y_min,
                                          double x_max, double y_max);
// Clipped to the pixel centres of a width x height image: [0, width - 1] x
// [0, height - 1].
std::optional<Pixel_segment> clip_to_image(const Pixel_segment& segment, int width, int height);

// True when the point rounds to a pixel of a width x height image.
bool rounds_inside(const Pixel_point& point, int width, int height);
// x + 0.5 and y + 0.5 truncated toward zero: the rounding of pixel
// coordinates. Values outside the int range saturate.
QK_Point to_pixel(const Pixel_point& point);

// Of `count` planes (given by plane_of(i), which returns an optional
// Image_plane), the index whose plane lies nearest to `point`; a tie keeps
// the index nearer to `start`. -1 when no plane is usable.
template <class Plane_of>
int nearest_plane(int count, const Vector& point, int start, Plane_of plane_of);

// Implementation of the template.
namespace plane_geometry_detail {
bool nearer(double distance, int index, double best, int best_index, int start);
}

template <class Plane_of>
int nearest_plane(int count, const Vector& point, int start, Plane_of plane_of) {
  int best_index = -1;
  double best = 0.0;
  for (int i = 0; i < count; ++i) {
    const std::optional<Image_plane> plane = plane_of(i);
    if (!plane || !is_usable_plane(*plane)) continue;
    const double distance = signed_distance(*plane, point);
    const double magnitude = distance < 0.0 ? -distance : distance;
    if (plane_geometry_detail::nearer(magnitude, i, best, best_index, start)) {
      best = magnitude;
      best_index = i;
    }
  }
  return best_index;
}
