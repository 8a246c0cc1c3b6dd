// Win_lev_overlay: the interactive window/level tool. An invisible overlay
// that takes every press while the view is in window/level mode (mode 5):
// each drag event turns the pointer's displacement since the press into a
// new window centre (horizontal motion) and width (vertical motion) of the
// image under the tool and applies it at once; the release sends one
// command for the whole drag to the synchronised views.
//
// Ctrl (and Alt) give the fine mode; Shift and Alt lock the drag to the
// first axis that moves more than 10 pixels. Changing the modifier keys
// during a drag starts a new segment from the values reached. A press on
// the view's inset overlay makes the tool work on the inset's pipeline.
#pragma once

#include "host/pipe_state.h"
#include "tools/view_tool_overlay.h"
#include "tools/win_lev_config.h"

class Win_lev_overlay : public View_tool_overlay {
 public:
  // The view's interaction mode in which the tool acts.
  static constexpr int interaction_mode = 5;
  // Pointer motion beyond this many pixels from the anchor locks the axis.
  static constexpr int axis_lock_threshold = 10;
  // Value change per pixel and unit of sensitivity on a 10-bit image.
  static constexpr double rate_per_sensitivity = 0.025;
  // The narrowest window the tool sets.
  static constexpr double min_width = 1.0;

  Win_lev_overlay(Image_view* view, Tagparse* config);
  ~Win_lev_overlay() override;

  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
  int pick(int x, int y) override;

 protected:
  // Modifier keys held now: Ctrl 1, Shift 2, Alt 4.
  short GetShiftState() const;
  // The pipeline the tool works on: the inset's in inset mode, else the
  // displayed pipeline of image_index_m, else the view's current one.
  Image_pipeline* get_pipe();

 public:
  const Win_lev_config& get_config() const { return config_m; }
  double get_center() const { return center_m; }
  double get_width() const { return width_m; }
  int is_inset_mode() const { return inset_mode_m; }

 private:
  bool view_shows_image() const;
  // Sets the window values reached so far as the base of a new segment.
  void start_segment(int x, int y);

  Win_lev_config config_m;
  double width_m = 0.0;
  double center_m = 0.0;
  int anchor_x_m = 0;
  int anchor_y_m = 0;
  // The pipeline state at the press; its window is the base of the current
  // segment of the drag.
  Internal_pipe_state start_state_m;
  // The window at the press, the base of the command for the synchronised
  // views (segments rebase start_state_m, not this).
  Internal_pipe_state press_state_m;
  double depth_scale_m = 1.0;
  int modifier_state_m = 0;
  int vertical_enabled_m = 1;
  int horizontal_enabled_m = 1;
  int inset_mode_m = 0;
  int image_index_m = -1;
};
