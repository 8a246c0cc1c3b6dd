// What a surface offers the view beyond Image_display for a full repaint:
// a fresh frame and the grey picture of each pane under the overlays.
#pragma once

#include <cstdint>
#include <vector>

class Frame_surface {
 public:
  virtual ~Frame_surface() = default;
  // Forgets the retained list, the immediate list and the pane pictures.
  virtual void begin_frame() = 0;
  // The picture of a pane at (x, y): width x height grey values, row-major.
  virtual void put_pane_image(int x, int y, int width, int height,
                              std::vector<std::uint8_t> grey) = 0;
};
