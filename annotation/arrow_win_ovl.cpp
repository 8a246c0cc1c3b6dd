/*
 * Runs the arrow with its ends held in device pixels, so hit test, events and drawing need no
 * pipeline. The handlers call the same editing steps as the base class but leave out its pipeline
 * checks, and layout skips the visibility rule as well. Head geometry and rendering are inherited
 * unchanged.
 */
#include "annotation/arrow_win_ovl.h"

#include "host/image_view.h"
#include "host/qk_assert.h"
#include "overlay/hit_test.h"

Arrow_win_ovl::Arrow_win_ovl(Image_view* view, Tagparse* config)
    : Arrow_overlay(view, config, Geometry_space::device) {}

int Arrow_win_ovl::pick_test(int x, int y, Drag_state* ds) {
  int where = 0;
  // line_m is already in device pixels and can be compared with the pointer directly.
  const bool on_line = win_check_line_point(line_m, x, y, where) != 0;
  return pick_result(on_line, where, x, y, ds);
}

int Arrow_win_ovl::button_press(int x, int y, int button, int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (button != 1 || im_view_m == nullptr) return 0;
  // The view repaints once the tail is on the screen.
  if (create_state_m == 0) im_view_m->schedule_update(0);
  return press_step(x, y);
}

int Arrow_win_ovl::button_release(int x, int y, int button, int, unsigned int, void*) {
  // Button 0 is let through as well as button 1; only higher numbers are refused.
  return button > 1 ? 0 : release_step(x, y);
}

int Arrow_win_ovl::pointer_move(int x, int y, int, unsigned int, void*) { return move_step(x, y); }

int Arrow_win_ovl::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                void*) {
  return drag_step(x, y, buttons, modifiers, state);
}

void Arrow_win_ovl::draw() {
  if (ready_to_draw()) render(Draw_mode::immediate);
}

void Arrow_win_ovl::set(Image_display* surface, int x, int y, int width, int height) {
  lay_out(surface, x, y, width, height, false);
}
