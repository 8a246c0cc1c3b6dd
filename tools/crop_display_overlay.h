// Crop_display_overlay: the passive marker of a cropped image. While its
// pipeline shows a part of the image only, it draws a broken frame around
// the pane's image area. It never takes a press and stores nothing.
#pragma once

#include "overlay/overlay.h"

class Crop_display_overlay : public QK_Overlay {
 public:
  Crop_display_overlay(Image_view* view, Tagparse* config);

  int pick(int, int) override { return 0; }

 protected:
  int pick_test(int, int) override { return 0; }

 public:
  void draw() override {}
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay*) const override {}
  void restore_state(Pipe_overlay*) override {}

 private:
  // Never stored with the image.
  int can_save_state() override { return 0; }

 protected:
  int is_completely_created() const override { return 0; }

 public:
  // Whether the last layout found the image cropped.
  int is_cropped() const { return cropped_m; }

 private:
  int cropped_m = 0;
};
