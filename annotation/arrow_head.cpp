/*
 * Computes the size and the corner points of an arrow's head. The length comes from the surface
 * and the tile grid; the points come from the direction of the shaft, turned round at the tip and
 * spread by the half angle.
 */
#include "annotation/arrow_head.h"

#include <algorithm>
#include <cmath>

#include "host/image_display.h"
#include "host/image_view.h"

namespace {

constexpr double minimum_head_length = 25.0;
constexpr int tile_side_per_head_length = 35;
// The stored pictures were drawn with these rounded values, not pi/2 and pi.
constexpr double quarter_turn = 1.5708;
constexpr double half_turn = 3.1416;

// (trunc(r cos phi), trunc(r sin phi)).
QK_Point rotated(int r, double phi) {
  return {static_cast<int>(r * std::cos(phi)), static_cast<int>(r * std::sin(phi))};
}

}  // namespace

double arrow_head_length(Image_display* surface, const Image_view& view) {
  if (surface == nullptr) return minimum_head_length;
  int width = 0;
  int height = 0;
  surface->get_size(width, height);
  const int tile_width = width / std::max(view.get_tile_columns(), 1);
  const int tile_height = height / std::max(view.get_tile_rows(), 1);
  // A surface of 1000 by 800 gives 1000 / 35 = 28 for one tile; in a 2 by 2 grid 500 / 35 = 14 is
  // raised to 25.
  const double length = std::max(tile_width, tile_height) / tile_side_per_head_length;
  return std::max(length, minimum_head_length);
}

Arrow_head arrow_head_points(const QK_Line& device_line, double length, double half_angle) {
  const QK_Point& tip = device_line.second_m;
  const double dx = static_cast<double>(tip.x_m) - device_line.first_m.x_m;
  const double dy = static_cast<double>(tip.y_m) - device_line.first_m.y_m;
  // The direction from the tip back towards the tail.
  double back = 0.0;
  // A vertical line would divide by zero below. A line of zero length also lands here and gets the
  // direction of one with negative dy.
  if (dx == 0.0) {
    back = (dy > 0.0 ? quarter_turn : -quarter_turn) - half_turn;
  } else {
    back = std::atan(dy / dx) - half_turn;
    // atan covers only directions with positive dx, so for negative dx the half turn is taken
    // back: a tip at the left end gets back = 0, pointing right to the tail.
    if (dx < 0.0) back += half_turn;
  }
  // The slanted sides are longer than the head so that a and b lie level with c: length 25 and
  // half angle 0.35 give 26.
  const int side = static_cast<int>(length / std::cos(half_angle));
  const int middle = static_cast<int>(length);
  return {tip + rotated(side, back + half_angle), tip + rotated(side, back - half_angle),
          tip + rotated(middle, back)};
}
