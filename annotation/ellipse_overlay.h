// Ellipse_overlay: the axis-parallel ellipse annotation, a centre and two
// radii in image pixels, drawn with a centre handle and a handle at each
// corner of its bounding box. One click places the centre, a second a
// corner (Two_click_editing); afterwards the centre moves the ellipse and a
// corner changes both radii, inside the viewport.
//
// The radii are signed differences between a corner and the centre: the
// completing press makes them pointer minus centre, every later change
// centre minus pointer. Either sign means the same ellipse; the record holds
// their magnitudes.
#pragma once

#include "overlay/drawing_sink.h"
#include "overlay/two_click_editing.h"

class Ellipse_overlay : public Two_click_editing<Ellipse_overlay> {
 public:
  // What a drag moves; a hit on the rim picks the ellipse without a drag.
  enum Drag_state { NOTHING = 0, CENTRE = 1, CORNER = 2 };

  Ellipse_overlay(Image_view* view, Tagparse* config);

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

  QK_Ellipse ellipse_m;
  int create_state_m = 0;
  Drag_state drag_state_m = NOTHING;

 private:
  friend struct Editing_hooks;
  static constexpr int complete_state = 2;
  static constexpr Drag_state completion_drag = CORNER;
  void place_first(int x, int y);
  void place_second(int x, int y);
  void follow_pointer(int x, int y);
  int grab(int x, int y);
  void move_dragged(int x, int y);

  // The corner follows the pointer when the pointer and its mirror image
  // through the centre both lie in the viewport, at least `low` pixels from
  // its left and top edges.
  void reshape_to(int x, int y, int low);
  // The device radii: the mapped corner (centre + radii) minus the mapped centre.
  QK_Point device_radii(const QK_Point& device_centre) const;
  void render(Draw_mode mode);
};
