// Two_end_editing<Derived>: the hooks of Two_click_editing for a shape
// given by two ends, a first end and a second one (the arrow's tail and
// tip): the first press places both ends at the pointer, the rubber band and
// the completing press move the second end, a press on the complete shape
// grabs what its hit test names (keeping the pointer's offset from the
// first end for a drag of the whole shape), and every move stays inside the
// viewport. The ends are held in image pixels of the pipeline, or in device
// pixels of the pane for the variants that stay put on the screen.
//
// Derived gives the hooks of Two_end_shape and those of Editable_shape that
// are its own (create_state_m, drag_state_m, complete_state,
// completion_drag), and declares `friend struct Editing_hooks;`.
#pragma once

#include "overlay/line_parts.h"
#include "overlay/two_click_editing.h"

enum class Geometry_space { image, device };

template <class Derived>
class Two_end_editing : public Two_click_editing<Derived> {
 protected:
  // A template so that clang checks the hooks where the shape is complete.
  template <class D = Derived>
    requires Two_end_shape<D>
  Two_end_editing(Image_view* view, Tagparse* config, Geometry_space space)
      : Two_click_editing<Derived>(view, config), space_m(space) {}

  // A pointer position in the space the ends are held in.
  QK_Point stored_point(int x, int y) const {
    return space_m == Geometry_space::image ? this->to_image(x, y) : QK_Point(x, y);
  }
  // The two ends in device pixels.
  QK_Line device_line() const {
    const QK_Line& line = Editing_hooks::line(self());
    return space_m == Geometry_space::image ? this->to_device(line) : line;
  }
  // The ends as a stored record holds them: in image pixels. The registry
  // restores a record by its type alone, and a shape held in device pixels
  // shares its type with the shape held in the image, so its record maps the
  // ends into the image, where every reader of that type looks for them.
  QK_Line ends_in_image() const {
    const QK_Line& line = Editing_hooks::line(self());
    if (space_m == Geometry_space::image) return line;
    return {this->to_image(line.first_m.x_m, line.first_m.y_m),
            this->to_image(line.second_m.x_m, line.second_m.y_m)};
  }
  // Sets the ends from a record's image pixels.
  void set_ends_from_image(const QK_Line& ends) {
    line() = space_m == Geometry_space::image ? ends : this->to_device(ends);
  }

 private:
  friend struct Editing_hooks;

  void place_first(int x, int y) {
    const QK_Point p = stored_point(x, y);
    line() = QK_Line(p, p);
  }
  void place_second(int x, int y) { line().second_m = stored_point(x, y); }
  void follow_pointer(int x, int y) {
    if (this->in_viewport(x, y)) line().second_m = stored_point(x, y);
  }
  int grab(int x, int y) {
    Derived& d = self();
    if (Editing_hooks::pick_test(d, x, y, &Editing_hooks::drag_state(d)) == 0) return 0;
    Editing_hooks::grab_offset(d) = stored_point(x, y) - line().first_m;
    return 1;
  }
  void move_dragged(int x, int y) {
    if (!this->in_viewport(x, y)) return;  // the shape stays where it was
    Derived& d = self();
    move_line_part(line(), Editing_hooks::part_of<Derived>(Editing_hooks::drag_state(d)),
                   stored_point(x, y), Editing_hooks::grab_offset(d));
  }

  QK_Line& line() { return Editing_hooks::line(self()); }
  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }

  Geometry_space space_m;
};
