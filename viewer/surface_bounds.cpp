#include "viewer/surface_bounds.h"

#include <cmath>

namespace {

// Wider than any line width or handle, far inside the fixed-point range.
constexpr double margin = 4096.0;

}  // namespace

Surface_box visible_box(int width, int height, double origin_x, double origin_y) {
  return {-margin - origin_x, -margin - origin_y, width + margin - origin_x,
          height + margin - origin_y};
}

bool clip_segment(const Surface_box& box, double& x0, double& y0, double& x1, double& y1,
                  double& cut) {
  // Liang-Barsky: the segment as x0 + t dx, y0 + t dy for t in [0, 1].
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  double enter = 0.0;
  double leave = 1.0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - box.x0, box.x1 - x0, y0 - box.y0, box.y1 - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > enter) enter = t;
    } else if (t < leave) {
      leave = t;
    }
  }
  if (enter > leave) return false;
  const double sx = x0;
  const double sy = y0;
  x1 = sx + leave * dx;
  y1 = sy + leave * dy;
  x0 = sx + enter * dx;
  y0 = sy + enter * dy;
  cut = enter * std::hypot(dx, dy);
  return true;
}
