// Hit tests and distance helpers. Tolerances are in device pixels: shapes
// given in image pixels are first mapped with the pipeline; the win_
// variants take device-pixel shapes. `where` is written only on the paths
// each function documents and otherwise keeps the caller's value. None of
// them allocates.
#pragma once

#include "host/qk_types.h"

class Image_pipeline;

// Half-size of the square box within which a point is "at" another point.
inline constexpr int hit_tolerance = 4;

// where: 1 first end, 2 second end, 3 the line between them.
int check_line_point(QK_Line line, const Image_pipeline* pipe, int x, int y, int& where);
int win_check_line_point(QK_Line line, int x, int y, int& where);

// where: 1 on an edge, 2 strictly inside, 0 not hit.
int check_triangle_point(QK_Point a, QK_Point b, QK_Point c, const Image_pipeline* pipe, int x,
                         int y, int& where);
int win_check_triangle_point(QK_Point a, QK_Point b, QK_Point c, int x, int y, int& where);

// where: 1 the centre, 2 the rim.
int check_circle_point(QK_Ellipse circle, const Image_pipeline* pipe, int x, int y, int& where);
// The centre is in image pixels, the x radius in device pixels.
int check_circle_interior(QK_Ellipse circle, const Image_pipeline* pipe, int x, int y);
// where: 1 the centre, 2 a bounding-box corner, 0 the rim.
int check_ellipse_point(QK_Ellipse ellipse, const Image_pipeline* pipe, int x, int y, int& where);

// True when p lies in the rectangle: corners in either order, bounds inclusive.
bool rectangle_contains(const QK_Rectangle& rect, QK_Point p);

// Squared distance to the infinite line through the two ends.
double dist2_line_point(QK_Line line, int x, int y);
double dist_point_point(QK_Point a, QK_Point b);
int manhattan_dist_point_point(QK_Point a, QK_Point b);

// True when (x, y) lies in the inclusive box of half-size `hit_tolerance` around p.
// The bounds are taken in long long: p may lie at either end of the int range.
inline bool within_tolerance(QK_Point p, int x, int y) {
  return static_cast<long long>(p.x_m) - hit_tolerance <= x &&
         x <= static_cast<long long>(p.x_m) + hit_tolerance &&
         static_cast<long long>(p.y_m) - hit_tolerance <= y &&
         y <= static_cast<long long>(p.y_m) + hit_tolerance;
}
