// One scout line: where a slice of the stack crosses the scanogram
// (scanogram pixels), and whether the slice is valid for it (its frame of
// reference matches, or the host vouches for it).
#pragma once

#include "host/qk_types.h"

class Scout_line {
 public:
  Scout_line(QK_Line line, int valid) : line_m(line), valid_m(valid) {}
  const QK_Line& get_line() const { return line_m; }
  int is_valid() const { return valid_m; }
  void set_valid(int valid) { valid_m = valid; }

 private:
  QK_Line line_m;
  int valid_m;
};
