// Circle_overlay: the circle annotation, a centre and a radius in image
// pixels drawn with a centre handle. One click places the centre, a second
// the radius (Two_click_editing); afterwards the centre moves the circle and
// the rim changes the radius. Every move keeps the circle inside the
// viewport.
#pragma once

#include "overlay/drawing_sink.h"
#include "overlay/two_click_editing.h"

class Circle_overlay : public Two_click_editing<Circle_overlay> {
 public:
  // What a drag moves; the `where` values of the circle hit test.
  enum Drag_state { NOTHING = 0, CENTRE = 1, RIM = 2 };

  Circle_overlay(Image_view* view, Tagparse* config);

  int key_press(int x, int y, QK_KEY key, unsigned char ascii, int, unsigned int, unsigned int,
                unsigned int, void*) override;
  int button_press(int x, int y, int button, int, unsigned int, void*) override;
  int button_release(int x, int y, int button, int, unsigned int, void*) override;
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

  QK_Ellipse circle_m;  // both radii hold the radius
  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;

 private:
  friend struct Editing_hooks;
  static constexpr int complete_state = 2;
  static constexpr Drag_state completion_drag = RIM;
  void place_first(int x, int y);
  void place_second(int x, int y);
  void follow_pointer(int x, int y);
  int grab(int x, int y);
  void move_dragged(int x, int y);

  // The radius becomes the distance from the centre to the pointer (image
  // pixels) when the circle through the pointer fits the viewport; a
  // circle touching the edge fits only when `may_touch_edge`.
  void resize_to(int x, int y, bool may_touch_edge);
  void set_radius(int radius);
  void render(Draw_mode mode);
};
