/*
 * Both tests fetch the region anew on each call and answer false when the pipeline has none, so
 * such images restrict nothing.
 */
#include "overlay/tissue_region.h"

#include "host/image_pipeline.h"
#include "overlay/hit_test.h"

bool outside_tissue(const Image_pipeline& pipe, const QK_Point& p) {
  QK_Rectangle region;
  return pipe.get_tissue_region(region) == 1 && !rectangle_contains(region, p);
}

bool line_drag_leaves_tissue(const Image_pipeline& pipe, const QK_Line& line, Line_part part,
                             const QK_Point& p, const QK_Point& grab) {
  QK_Rectangle region;
  if (pipe.get_tissue_region(region) != 1) return false;
  switch (part) {
    case Line_part::first_end:
    case Line_part::second_end:
      // The dragged end lands on p itself, so the other end is not tested.
      return !rectangle_contains(region, p);
    case Line_part::whole: {
      // The move is tried on a copy, leaving the caller's line as it was whatever the answer.
      QK_Line moved = line;
      move_line_part(moved, part, p, grab);
      return !rectangle_contains(region, moved.first_m) ||
             !rectangle_contains(region, moved.second_m);
    }
    case Line_part::none:
      break;
  }
  return false;
}
