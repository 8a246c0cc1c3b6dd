// The viewport of an overlay's last layout, in device pixels of the surface.
#pragma once

#include "host/qk_types.h"

struct Viewport {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // The rectangle every overlay clips its drawing to.
  QK_Rectangle clip_rect() const { return {x, y, x + width - 1, y + height - 1}; }
  // The rule for pointer positions (relative to the viewport) that may move
  // geometry: 0 <= px < width - right_margin and 0 <= py < height.
  bool contains(int px, int py, int right_margin = 0) const {
    return px >= 0 && py >= 0 && px < width - right_margin && py < height;
  }
  int area() const { return width * height; }
};
