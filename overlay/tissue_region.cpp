#include "overlay/tissue_region.h"

#include <algorithm>

#include "host/image_pipeline.h"

bool region_contains(const QK_Rectangle& region, const QK_Point& p) {
  const auto [x_lo, x_hi] = std::minmax(region.ul_m.x_m, region.lr_m.x_m);
  const auto [y_lo, y_hi] = std::minmax(region.ul_m.y_m, region.lr_m.y_m);
  return p.x_m >= x_lo && p.x_m <= x_hi && p.y_m >= y_lo && p.y_m <= y_hi;
}

bool outside_tissue(const Image_pipeline& pipe, const QK_Point& p) {
  QK_Rectangle region;
  return pipe.get_tissue_region(region) == 1 && !region_contains(region, p);
}

bool line_drag_leaves_tissue(const Image_pipeline& pipe, const QK_Line& line, Line_part part,
                             const QK_Point& p, const QK_Point& grab) {
  QK_Rectangle region;
  if (pipe.get_tissue_region(region) != 1) return false;
  switch (part) {
    case Line_part::first_end:
    case Line_part::second_end:
      return !region_contains(region, p);
    case Line_part::whole: {
      QK_Line moved = line;
      move_line_part(moved, part, p, grab);
      return !region_contains(region, moved.first_m) || !region_contains(region, moved.second_m);
    }
    case Line_part::none:
      break;
  }
  return false;
}
