// Where the 3D crosshair points: an image of a view (negative: none) and a
// pixel of that image. The localizer lines read it and may set it.
#pragma once

#include "host/qk_types.h"

struct Crosshair_position {
  int index_m = -1;
  QK_Point point_m;

  Crosshair_position() = default;
  Crosshair_position(int index, QK_Point point) : index_m(index), point_m(point) {}

  bool has_position() const { return index_m >= 0; }
  // Two positions without an image are equal whatever their points.
  bool operator==(const Crosshair_position& o) const {
    if (index_m < 0 && o.index_m < 0) return true;
    return index_m == o.index_m && point_m == o.point_m;
  }
};
