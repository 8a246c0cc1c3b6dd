// One localizer line: where a slice of the reference stack cuts the image
// it is drawn on (that image's pixels), and the crosshair's mark on it.
#pragma once

#include "host/qk_types.h"

class Localizer_line {
 public:
  Localizer_line(QK_Line line, int flag) : line_m(line), flag_m(flag) {}
  Localizer_line(QK_Line line, QK_Point dot, int flag) : line_m(line), dot_m(dot), flag_m(flag) {}

  const QK_Line& get_line() const { return line_m; }
  // 1 and the dot when it has one (both coordinates >= 0); otherwise 0 and
  // `dot` is left alone.
  int get_dot(QK_Point& dot) const {
    if (dot_m.x_m < 0 || dot_m.y_m < 0) return 0;
    dot = dot_m;
    return 1;
  }
  int get_flag() const { return flag_m; }

 private:
  QK_Line line_m;
  QK_Point dot_m{-1, -1};
  int flag_m;
};
