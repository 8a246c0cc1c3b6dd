// Cairo holds device coordinates in 24.8 fixed point: beyond about eight
// million pixels they wrap around, so a shape far outside a pane (stored
// coordinates may be anywhere in the int range) would be drawn inside it.
// Geometry is cut to a box a margin beyond the surface first, which changes
// nothing that can be seen.
#pragma once

struct Surface_box {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 0.0;
  double y1 = 0.0;

  bool meets(double left, double top, double right, double bottom) const {
    return right >= x0 && left <= x1 && bottom >= y0 && top <= y1;
  }
  double clamp_x(double x) const { return x < x0 ? x0 : (x > x1 ? x1 : x); }
  double clamp_y(double y) const { return y < y0 ? y0 : (y > y1 ? y1 : y); }
};

// The box of a width x height surface in coordinates whose origin lies at
// (origin_x, origin_y) on it.
Surface_box visible_box(int width, int height, double origin_x, double origin_y);

// Cuts the segment (x0, y0)-(x1, y1) to the box; false when no part of it is
// inside. `cut` is the length taken off its start (for the dash pattern).
bool clip_segment(const Surface_box& box, double& x0, double& y0, double& x1, double& y1,
                  double& cut);
