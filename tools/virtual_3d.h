// The virtual-3D interaction of the pan tool: images that carry a table of
// viewing angles (one pair a image), and the choice of the image nearest
// to the angles the pointer asks for.
//
// Table layout (floats): [0] the number of images N, [1] the index of the
// image shown, then N pairs (horizontal, vertical angle in degrees), the
// pair of image i at [2 + 2i] and [3 + 2i]. Values are used truncated to
// integers.
#pragma once

#include <optional>
#include <vector>

#include "host/qk_types.h"

struct Virtual_3d_table {
  int current = 0;               // index of the image shown
  std::vector<QK_Point> angles;  // (horizontal, vertical) per image
};

// The table of `count` values, or nothing when it is not a usable table:
// fewer than 6 values, N < 1, fewer than 2 + 2N values, the current index
// outside 0 .. N - 1, or a value that is not a number of sensible size.
std::optional<Virtual_3d_table> read_virtual_3d_table(const float* values, unsigned count);

// The angles the pointer asks for: half a degree a pixel from `current`,
// horizontally brought into 0 .. 359, vertically held within -90 .. 90.
// (dx, dy) is the pointer's displacement from the anchor.
QK_Point virtual_3d_target(const QK_Point& current, long long dx, long long dy);

// Distance of two angle pairs; large horizontal differences weigh less.
double virtual_3d_distance(const QK_Point& a, const QK_Point& b);

// The image whose angles lie nearest to `target` (also through the angle
// 360 degrees away), the earlier one on ties; -1 for an empty table.
int nearest_virtual_3d_image(const Virtual_3d_table& table, const QK_Point& target);
