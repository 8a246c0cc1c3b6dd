// Crop_display_overlay: the passive marker of a cropped image. While its
// pipeline shows a part of the image only, it draws a broken frame around
// the pane's image area. It never takes a press and stores nothing.
#pragma once

#include "tools/view_tool_overlay.h"

class Crop_display_overlay : public View_tool_overlay {
 public:
  Crop_display_overlay(Image_view* view, Tagparse* config);

  int pick(int, int) override { return 0; }
  void set(Image_display* surface, int x, int y, int width, int height) override;

  // Whether the last layout found the image cropped.
  int is_cropped() const { return cropped_m; }

 private:
  int cropped_m = 0;
};
