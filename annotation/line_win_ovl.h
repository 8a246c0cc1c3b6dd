// Line_win_ovl: the line annotation held in device pixels of the pane. It
// stays where it was drawn on the screen whatever the zoom or pan of the
// image, and needs no pipeline. Its stored record is an image line's: the
// ends mapped into image pixels of the pipeline at the time of saving, so
// that it comes back where it was drawn.
#pragma once

#include "annotation/line_overlay.h"

class Line_win_ovl : public Line_overlay {
 public:
  Line_win_ovl(Image_view* view, Tagparse* config);

  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_move(int x, int y, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  using Line_overlay::pick_test;
  int pick_test(int x, int y, Drag_state* ds) override;
};
