// Two_end_editing<Derived>: the hooks of Two_click_editing for a shape
// given by two ends, a first end and a second one (the arrow's tail and
// tip): the first press places both ends at the pointer, the rubber band and
// the completing press move the second end, a press on the complete shape
// grabs what its hit test names (keeping the pointer's offset from the
// first end for a drag of the whole shape), and every move stays inside the
// viewport. The ends are held in image pixels of the pipeline, or in device
// pixels of the pane for the variants that stay put on the screen.
//
// Derived holds the fields `QK_Line line_m`, `QK_Point grab_m`,
// `int create_state_m` and `Drag_state drag_state_m`, the constants of
// Two_click_editing, its three-argument `pick_test(int, int, Drag_state*)`
// and `static Line_part part_of(Drag_state)` (what a drag state moves), and
// declares `friend class Two_end_editing<Derived>;` besides the friendship
// Two_click_editing needs.
#pragma once

#include "overlay/line_parts.h"
#include "overlay/two_click_editing.h"

enum class Geometry_space { image, device };

template <class Derived>
class Two_end_editing : public Two_click_editing<Derived> {
 protected:
  Two_end_editing(Image_view* view, Tagparse* config, Geometry_space space)
      : Two_click_editing<Derived>(view, config), space_m(space) {}

  // A pointer position in the space the ends are held in.
  QK_Point stored_point(int x, int y) const {
    return space_m == Geometry_space::image ? this->to_image(x, y) : QK_Point(x, y);
  }
  // The two ends in device pixels.
  QK_Line device_line() const {
    return space_m == Geometry_space::image ? this->to_device(self().line_m) : self().line_m;
  }

 private:
  friend class Two_click_editing<Derived>;

  void place_first(int x, int y) {
    const QK_Point p = stored_point(x, y);
    self().line_m = QK_Line(p, p);
  }
  void place_second(int x, int y) { self().line_m.second_m = stored_point(x, y); }
  void follow_pointer(int x, int y) {
    if (this->in_viewport(x, y)) self().line_m.second_m = stored_point(x, y);
  }
  int grab(int x, int y) {
    Derived& d = self();
    if (d.pick_test(x, y, &d.drag_state_m) == 0) return 0;
    d.grab_m = stored_point(x, y) - d.line_m.first_m;
    return 1;
  }
  void move_dragged(int x, int y) {
    if (!this->in_viewport(x, y)) return;  // the shape stays where it was
    Derived& d = self();
    move_line_part(d.line_m, Derived::part_of(d.drag_state_m), stored_point(x, y), d.grab_m);
  }

  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }

  Geometry_space space_m;
};
