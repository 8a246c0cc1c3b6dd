/*
 * Runs the line's editing steps directly on pane pixels, leaving out the pipeline checks of the
 * base handlers. Key handling, deactivation, rendering and the stored record come from
 * Line_overlay, whose conversions depend on the device space passed to its constructor.
 */
#include "annotation/line_win_ovl.h"

#include "host/image_view.h"
#include "host/qk_assert.h"
#include "overlay/hit_test.h"
#include "overlay/pick_result.h"

Line_win_ovl::Line_win_ovl(Image_view* view, Tagparse* config)
    : Line_overlay(view, config, Geometry_space::device) {}

// Replaces the base test for both overloads, since the short one calls this; line_m is compared
// with the pointer unmapped.
int Line_win_ovl::pick_test(int x, int y, Drag_state* ds) {
  int where = 0;
  const bool hit = win_check_line_point(line_m, x, y, where) != 0;
  return report_hit(hit, static_cast<Drag_state>(where), ds);
}

int Line_win_ovl::button_press(int x, int y, int button, int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (button != 1) return 0;
  // The view repaints once the first end is on the screen.
  if (create_state_m == 0 && im_view_m != nullptr) im_view_m->schedule_update(0);
  return press_step(x, y);
}

int Line_win_ovl::button_release(int x, int y, int button, int, unsigned int, void*) {
  // Button 0 is released like button 1; higher numbers are refused.
  return button > 1 ? 0 : release_step(x, y);
}

int Line_win_ovl::pointer_move(int x, int y, int, unsigned int, void*) { return move_step(x, y); }

int Line_win_ovl::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                               void*) {
  return drag_step(x, y, buttons, modifiers, state);
}

void Line_win_ovl::draw() { draw_if_shown(); }

void Line_win_ovl::set(Image_display* surface, int x, int y, int width, int height) {
  // No visibility rule: the line stays as it was made visible.
  store_layout(surface, x, y, width, height);
  // Losing the surface ends an active edit; an unpicked line needs no deactivation.
  if (surface == nullptr && picked_m != 0) deactivate();
  if (shows_retained_picture()) render(Draw_mode::retained);
}
