// A recording surface that also keeps each retained line with the colour
// and width it was drawn in, for checks on where lines went.
#pragma once

#include <string>
#include <vector>

#include "viewer/recording_display.h"

struct Captured_line {
  QK_Line line;
  std::string color;
  int width = 1;
};

class Line_capture : public Recording_display {
 public:
  using Recording_display::Recording_display;
  void add_line(const QK_Line& line) override {
    Recording_display::add_line(line);
    lines_m.push_back({line, color_m, width_m});
  }
  void set_color(const std::string& color) override {
    Recording_display::set_color(color);
    color_m = color;
  }
  void set_line_width(int width) override {
    Recording_display::set_line_width(width);
    width_m = width;
  }
  void forget() {
    clear();
    lines_m.clear();
  }
  std::vector<Captured_line> in_color(const std::string& color, int width = 1) const {
    std::vector<Captured_line> out;
    for (const Captured_line& l : lines_m)
      if (l.color == color && l.width == width) out.push_back(l);
    return out;
  }

  std::vector<Captured_line> lines_m;

 private:
  std::string color_m = "#ffffff";
  int width_m = 1;
};
