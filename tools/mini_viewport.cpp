#include "tools/mini_viewport.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int last_offset = Mini_viewport::marker_range - 1;  // 127

// A fraction of the marker square as a pixel offset; far-off values (a pan
// centre outside the image) are held where the int conversion is defined.
int offset_of(double value) {
  constexpr double limit = 1.0e6;
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -limit, limit));
}

struct Range {
  int low;
  int high;
};

// The marker's extent on one axis, offsets from the frame's corner.
Range marker_range(double visible_fraction, double pan_center) {
  if (!(visible_fraction < 1.0)) return {0, last_offset};  // whole extent (or not a number)
  const int low = offset_of(Mini_viewport::marker_range * (pan_center - visible_fraction / 2.0));
  const int length = offset_of(last_offset * visible_fraction + 0.5);
  return {low, low + length - 1};
}

Range mirrored(Range r) { return {last_offset - r.high, last_offset - r.low}; }

}  // namespace

bool panning_possible(const Internal_pipe_state& state) {
  return state.fit_m == 0 && (state.visible_fraction_x_m < 1.0 || state.visible_fraction_y_m < 1.0);
}

Mini_viewport layout_mini_viewport(int width, int height, const Internal_pipe_state& state) {
  const int x0 = width - Mini_viewport::frame_size;
  const int y0 = height - Mini_viewport::frame_size;
  const Range u = marker_range(state.visible_fraction_x_m, state.pan_center_x_m);
  const Range w = marker_range(state.visible_fraction_y_m, state.pan_center_y_m);
  // The marker turns with the image: the orientation code mirrors and swaps
  // the two ranges as it mirrors and swaps the image's axes on the screen.
  Range su = u;
  Range sw = w;
  switch (state.orientation_m) {
    case 1:
      su = mirrored(u);
      break;
    case 2:
      sw = mirrored(w);
      break;
    case 3:
      su = mirrored(u);
      sw = mirrored(w);
      break;
    case 4:
      su = w;
      sw = u;
      break;
    case 5:
      su = mirrored(w);
      sw = u;
      break;
    case 6:
      su = w;
      sw = mirrored(u);
      break;
    case 7:
      su = mirrored(w);
      sw = mirrored(u);
      break;
    default:
      break;
  }
  Mini_viewport mv;
  mv.frame = QK_Rectangle(x0, y0, width, height);
  mv.marker = QK_Rectangle(x0 + su.low, y0 + sw.low, x0 + su.high, y0 + sw.high);
  return mv;
}
