// Pan_overlay: the tool of three drag interactions, chosen by the view's
// interaction mode:
//  - mode 1, pan: dragging the image moves it with the pointer; dragging
//    the marker of the mini viewport moves the visible part;
//  - mode 3, walk: vertical dragging pages through the stack, one image
//    per configured number of pixels;
//  - mode 4, virtual 3D: for images with a table of viewing angles, the
//    drag changes the wanted angles by half a degree a pixel and shows the
//    nearest image.
// Pans go to the image under the tool and to the synchronised views as
// relative commands. The tool draws only the mini viewport, while active,
// and receives the display-level message that decides whether it shows.
#pragma once

#include <mutex>

#include "host/qk_types.h"
#include "tools/view_tool_overlay.h"

class Message;

class Pan_overlay : public View_tool_overlay {
 public:
  enum Interaction_mode { pan_mode = 1, walk_mode = 3, virtual_3d_mode = 4 };
  enum Drag_mode { no_drag = 0, marker_drag = 1, image_drag = 2, virtual_3d_drag = 3 };
  static constexpr int default_stack_increment = 10;
  static constexpr int max_stack_increment = 100;
  static constexpr int default_level = 0;
  static constexpr int level_without_application = 10;
  static constexpr int default_global_level = 10;
  // A virtual-3D step needs the wanted angles to differ this much.
  static constexpr double min_virtual_3d_step = 2.0;

  Pan_overlay(Image_view* view, Tagparse* config);
  Pan_overlay(const Pan_overlay&) = delete;
  Pan_overlay& operator=(const Pan_overlay&) = delete;
  ~Pan_overlay() override;

  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;
  int pick(int x, int y) override;

  void set(Image_display* surface, int x, int y, int width, int height) override;

  virtual int pick_mini_viewport(int x, int y);
  virtual void set_visible(int on) { mini_viewport_enabled_m = on; }
  virtual void force_every_slice(int on) { every_slice_m = on; }

  // Handler of "image_info_level"; the context is the overlay.
  static void s_set_display_level(Message* message, void* context);

  int get_stack_increment() const { return stack_increment_m; }
  int get_display_level() const { return display_level_m; }
  int get_drag_mode() const { return drag_mode_m; }
  int get_axis_lock() const { return axis_lock_m; }
  int is_mini_viewport_shown() const { return mini_viewport_shown_m; }
  const QK_Rectangle& get_mini_frame() const { return mini_frame_m; }
  const QK_Rectangle& get_mini_marker() const { return mini_marker_m; }

 protected:
  int do_pan(int x, int y);
  int do_walk(int x, int y);
  int do_virtual_3d(int x, int y);
  double get_virtual_3d_dist(QK_Point a, QK_Point b) const;
  Image_pipeline* get_reference_pipe();

 private:
  bool view_shows_image() const;
  // The end of a drag: inactive, and the view told.
  void end_interaction();
  void draw_mini_viewport();

  int anchor_x_m = 0;
  int anchor_y_m = 0;
  int stack_increment_m = default_stack_increment;
  int image_index_m = -1;
  int mini_viewport_shown_m = 0;
  int mini_viewport_enabled_m = 1;
  int every_slice_m = 0;
  int axis_lock_m = 0;
  QK_Point v3d_anchor_m;
  int drag_mode_m = no_drag;
  QK_Rectangle mini_frame_m;
  QK_Rectangle mini_marker_m;
  std::recursive_mutex level_lock_m;
  int display_level_m = default_level;
  bool subscribed_m = false;
};
