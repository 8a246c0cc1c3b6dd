// Zoom_overlay: the zoom tool. In the view's zoom mode (mode 2) a press
// starts a drag and every drag event zooms by the vertical motion since the
// previous event (upwards zooms in); the wheel zooms the same way when the
// view's wheel mode is 2. The view shows the image at reduced quality
// during the drag. Each step goes to the image under the tool and to the
// synchronised views.
#pragma once

#include "tools/view_tool_overlay.h"

class Zoom_overlay : public View_tool_overlay {
 public:
  static constexpr int interaction_mode = 2;
  // Pointer travel that stands for a factor of 2 without a display size.
  static constexpr double default_sensitivity = 500.0;
  // The share of the display size that stands for a factor of 2.
  static constexpr double display_share = 0.3333333333333333;

  Zoom_overlay(Image_view* view, Tagparse* config);

  int need_all_keys() override { return 0; }
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
  int mouse_wheel(int x, int y, int state, short delta, int, unsigned int, void*) override;

 protected:
  int pick_test(int x, int y) override;

  // Complete from the start: the base pick then asks pick_test.
  int is_completely_created() const override { return 1; }

 public:
  double get_sensitivity() const { return sensitivity_m; }

 protected:
  // Ends the interaction: inactive, full quality again, view told.
  void disable();

 private:
  // One zoom step of `delta` pixels on the active image and the synchronised views.
  void zoom_step(double delta);

  int last_y_m = -1;
  double sensitivity_m = default_sensitivity;
};
