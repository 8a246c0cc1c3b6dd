// Point_overlay: marks one image position with a fixed-size target, a
// circle with a cross through it, drawn at the same size on the screen
// whatever the zoom. One click places it, complete at once (there is no
// rubber band); afterwards it can be dragged (Two_click_editing's drag and
// release steps) and deleted.
#pragma once

#include "overlay/drawing_sink.h"
#include "overlay/two_click_editing.h"

class Point_overlay : public Two_click_editing<Point_overlay> {
 public:
  enum Drag_state { NOTHING = 0, POINT = 1 };

  Point_overlay(Image_view* view, Tagparse* config);

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
  // Always taken, nothing happens: the point has no rubber band.
  int pointer_move(int x, int y, int, unsigned int, void*) override;
  int pointer_drag(int x, int y, int buttons, int, unsigned int, void*) override;

 protected:
  int pick_test(int x, int y) override;

 public:
  void deactivate() override;
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;

  virtual int pick_test(int x, int y, Drag_state* ds);

  // Centre: the marked position in image pixels; radii: the marker's radius
  // in device pixels, fixed and not stored.
  QK_Ellipse marker_m;
  int initial_save_done_m = 0;
  int create_state_m = 0;  // 0 not placed, 2 placed
  Drag_state drag_state_m = NOTHING;

 private:
  friend struct Editing_hooks;
  static constexpr int complete_state = 2;
  int grab(int x, int y);
  void move_dragged(int x, int y);

  void render(Draw_mode mode);
};
