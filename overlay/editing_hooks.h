// The hooks a shape gives the editing helpers (Two_click_editing,
// Two_end_editing), and the concepts that name which hooks each step needs,
// so that a shape missing one fails to compile at the step that needs it
// rather than deep inside the helper.
//
// A shape keeps its hooks private and lets the helpers reach them through
// one friend: `friend struct Editing_hooks;` (`::Editing_hooks` in a class
// inside a namespace, or the friend would be a new class of that namespace).
//
//   every shape (Editable_shape)
//     int create_state_m;                 0 new, 1 .. complete_state - 1 under
//                                         construction, complete_state complete
//     Drag_state drag_state_m;            value-initialised when nothing is dragged
//     static constexpr int complete_state;
//     int grab(int x, int y);             press on the complete shape: its hit
//                                         test, setting drag_state_m; non-zero on a hit
//     void move_dragged(int x, int y);    the dragged part follows the pointer
//                                         (applying its own rule)
//   a shape with a rubber band (Rubber_band_shape), also
//     void follow_pointer(int x, int y);  the rubber band (applying its own rule)
//   a shape built by two clicks (Two_click_shape), also
//     void place_first(int x, int y);     first press (device pixels)
//     void place_second(int x, int y);    the completing press
//     static constexpr Drag_state completion_drag;  what the completing press drags
//   a shape given by two ends (Two_end_shape), for Two_end_editing, which
//   provides the rubber band and two-click hooks itself
//     QK_Line line_m;                     the first and the second end
//     QK_Point grab_m;                    pointer minus first end in a whole drag
//     int pick_test(int x, int y, Drag_state* ds);
//     static Line_part part_of(Drag_state);  what a drag state moves
#pragma once

#include <concepts>
#include <type_traits>

#include "host/qk_types.h"
#include "overlay/line_parts.h"

// The one door through which the helpers reach a shape's private hooks. Each
// operation is declared with the expression it forwards to, so the concepts
// below see exactly which hooks a shape has.
struct Editing_hooks {
  template <class D>
  static auto create_state(D& d) -> decltype((d.create_state_m)) {
    return d.create_state_m;
  }
  template <class D>
  static auto drag_state(D& d) -> decltype((d.drag_state_m)) {
    return d.drag_state_m;
  }
  template <class D>
  static constexpr auto complete_state() -> std::remove_cv_t<decltype(D::complete_state)> {
    return D::complete_state;
  }
  template <class D>
  static constexpr auto completion_drag() -> std::remove_cv_t<decltype(D::completion_drag)> {
    return D::completion_drag;
  }
  template <class D>
  static auto grab(D& d, int x, int y) -> decltype(d.grab(x, y)) {
    return d.grab(x, y);
  }
  template <class D>
  static auto move_dragged(D& d, int x, int y) -> decltype(d.move_dragged(x, y)) {
    return d.move_dragged(x, y);
  }
  template <class D>
  static auto follow_pointer(D& d, int x, int y) -> decltype(d.follow_pointer(x, y)) {
    return d.follow_pointer(x, y);
  }
  template <class D>
  static auto place_first(D& d, int x, int y) -> decltype(d.place_first(x, y)) {
    return d.place_first(x, y);
  }
  template <class D>
  static auto place_second(D& d, int x, int y) -> decltype(d.place_second(x, y)) {
    return d.place_second(x, y);
  }
  template <class D>
  static auto line(D& d) -> decltype((d.line_m)) {
    return d.line_m;
  }
  template <class D>
  static auto grab_offset(D& d) -> decltype((d.grab_m)) {
    return d.grab_m;
  }
  template <class D, class Drag_state>
  static auto pick_test(D& d, int x, int y, Drag_state* ds) -> decltype(d.pick_test(x, y, ds)) {
    return d.pick_test(x, y, ds);
  }
  template <class D, class Drag_state>
  static auto part_of(Drag_state ds) -> decltype(D::part_of(ds)) {
    return D::part_of(ds);
  }
};

template <class D>
concept Editable_shape = requires(D& d, int x, int y) {
  typename D::Drag_state;
  { Editing_hooks::create_state(d) } -> std::same_as<int&>;
  { Editing_hooks::drag_state(d) } -> std::same_as<typename D::Drag_state&>;
  { Editing_hooks::complete_state<D>() } -> std::same_as<int>;
  { Editing_hooks::grab(d, x, y) } -> std::same_as<int>;
  { Editing_hooks::move_dragged(d, x, y) } -> std::same_as<void>;
};

template <class D>
concept Rubber_band_shape = Editable_shape<D> && requires(D& d, int x, int y) {
  { Editing_hooks::follow_pointer(d, x, y) } -> std::same_as<void>;
};

template <class D>
concept Two_click_shape = Rubber_band_shape<D> && requires(D& d, int x, int y) {
  { Editing_hooks::place_first(d, x, y) } -> std::same_as<void>;
  { Editing_hooks::place_second(d, x, y) } -> std::same_as<void>;
  { Editing_hooks::completion_drag<D>() } -> std::same_as<typename D::Drag_state>;
};

template <class D>
concept Two_end_shape = requires(D& d, int x, int y, typename D::Drag_state* ds) {
  { Editing_hooks::line(d) } -> std::same_as<QK_Line&>;
  { Editing_hooks::grab_offset(d) } -> std::same_as<QK_Point&>;
  { Editing_hooks::pick_test(d, x, y, ds) } -> std::same_as<int>;
  { Editing_hooks::part_of<D>(*ds) } -> std::same_as<Line_part>;
};
