// The geometry of an arrow's head, in device pixels.
#pragma once

#include "host/qk_types.h"

class Image_display;
class Image_view;

// The corners a and b of the head's base and the middle c of that base.
struct Arrow_head {
  QK_Point a;
  QK_Point b;
  QK_Point c;
};

// The head length follows the size of one tile of the view, so an arrow
// reads the same in a single pane and in a grid: the larger tile side / 35
// (integer division), at least 25; 25 without a surface. A view that
// reports no tile rows or columns counts as one tile.
double arrow_head_length(Image_display* surface, const Image_view& view);

// The head of the line whose second end is the tip: a, b and c lie at
// `length` behind the tip, a and b `half_angle` (radians) to either side of
// the shaft. The back direction keeps the historical constants 1.5708 and
// 3.1416, and every offset is truncated toward zero.
Arrow_head arrow_head_points(const QK_Line& device_line, double length, double half_angle);
