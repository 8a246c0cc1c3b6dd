// Two_click_editing<Derived>: the construction by two clicks and the editing
// by dragging that the annotation graphics and the measurements built on
// them share.
//
//  1. The first press of button 1 starts the shape at the pointer (state 1);
//     pointer motion then changes it as a rubber band. The release of that
//     press is not handled.
//  2. The next press completes it (the complete state) and starts a drag of
//     the part it placed; the following release ends that drag.
//  3. A press on a complete shape asks the shape's hit test; a miss
//     deactivates the overlay and is not handled, a hit starts a drag.
//  4. Dragging (bit 0 of the buttons held) moves the dragged part and
//     redraws; the release makes the last move, calls dirty(), ends the drag
//     and redraws.
//
// Each derived class states only what differs: how its geometry follows the
// pointer and which rule limits a move (the viewport, clamping), and where
// it checks its pipeline. It provides, reachable from this base (declare
// `friend class Two_click_editing<Derived>;` when they are private):
//
//   int create_state_m;                  0 new, 1 .. complete_state_s - 1 under
//                                        construction, complete_state_s complete
//   Drag_state drag_state_m;             0 (value-initialised) when nothing is dragged
//   static constexpr int complete_state_s;
//   static constexpr Drag_state completion_drag_s;  what the completing press drags
//   void place_first(int x, int y);      first press (device pixels)
//   void place_second(int x, int y);     the completing press
//   void follow_pointer(int x, int y);   the rubber band (applies its own rule)
//   int grab(int x, int y);              press on the complete shape: its hit test,
//                                        setting drag_state_m; non-zero on a hit
//   void move_dragged(int x, int y);     the dragged part follows the pointer
//                                        (applies its own rule)
//
// The handlers call the steps after their own checks:
//
//   int Line_overlay::button_release(int x, int y, int button, int, unsigned, void*) {
//     if (!require_pipe("Line_overlay::button_release")) return 0;
//     if (button != 1) return other_button_result();
//     return release_step(x, y);
//   }
//
// A class that checks its pipeline only after the state tests passes that
// check as `ready` (called just before the move; false gives 0).
#pragma once

#include "host/qk_assert.h"
#include "overlay/interactive_overlay.h"

struct Always_ready {
  bool operator()() const { return true; }
};

template <class Derived>
class Two_click_editing : public Interactive_overlay {
 public:
  using Interactive_overlay::Interactive_overlay;

 protected:
  bool is_under_construction() const {
    return self().create_state_m > 0 && self().create_state_m < Derived::complete_state_s;
  }
  bool is_complete() const { return self().create_state_m == Derived::complete_state_s; }
  // Complete in the complete state (a class may override it).
  int is_completely_created() const override { return is_complete() ? 1 : 0; }

  // A press of button 1 (rules 1 to 3).
  int press_step(int x, int y) {
    Derived& d = self();
    if (d.create_state_m == 0) {
      d.place_first(x, y);
      d.create_state_m = 1;
      return 1;
    }
    if (is_under_construction()) {
      d.place_second(x, y);
      d.create_state_m = Derived::complete_state_s;
      d.drag_state_m = Derived::completion_drag_s;
      return 1;
    }
    return grab_step(x, y);
  }

  // A press of button 1 on the complete shape (rule 3): its hit test
  // through grab(); a miss deactivates the overlay and is not handled. Also
  // for shapes complete at their first click, which have no press_step.
  int grab_step(int x, int y) {
    if (self().grab(x, y) == 0) {
      deactivate();
      return 0;
    }
    return 1;
  }

  // button_press for a class that checks its pipeline (logging from
  // `where`) before the button: other buttons as other_button_result(),
  // button 1 through press_step.
  int press_step_with_pipe(std::string_view where, int x, int y, int button) {
    QK_PRECONDITION(picked_m != 0, "picked_m");
    if (!require_pipe(where)) return 0;
    if (button != 1) return other_button_result();
    return press_step(x, y);
  }

  // The release of button 1 (rule 4): 0 unless a drag of the complete shape
  // by the picked overlay is in progress.
  template <class Ready = Always_ready>
  int release_step(int x, int y, Ready ready = {}) {
    Derived& d = self();
    if (picked_m == 0 || !is_complete() || is_nothing(d.drag_state_m)) return 0;
    if (!ready()) return 0;
    d.move_dragged(x, y);
    finish_change(d.drag_state_m);
    return 1;
  }

  // button_release for a class that checks its pipeline (logging from
  // `where`) only once the button and the drag are known.
  int release_step_with_pipe(std::string_view where, int x, int y, int button) {
    if (button != 1) return other_button_result();
    return release_step(x, y, [this, where] { return require_pipe(where); });
  }

  // Pointer motion with buttons held: with bit 0, the rubber band while
  // under construction (through pointer_move, with a null last argument),
  // the drag once complete.
  template <class Ready = Always_ready>
  int drag_step(int x, int y, int buttons, int modifiers, unsigned int state, Ready ready = {}) {
    Derived& d = self();
    if ((buttons & 1) == 0 || picked_m == 0 || d.create_state_m == 0) return 0;
    if (is_under_construction()) return pointer_move(x, y, modifiers, state, nullptr);
    if (is_nothing(d.drag_state_m)) return 0;
    if (!ready()) return 0;
    d.move_dragged(x, y);
    redraw();
    return 1;
  }

  // The same for a class that checks its pipeline (logging from `where`)
  // as soon as the buttons and the selection make a drag.
  int drag_step_with_pipe(std::string_view where, int x, int y, int buttons, int modifiers,
                          unsigned int state) {
    if ((buttons & 1) == 0 || picked_m == 0) return 0;
    if (!require_pipe(where)) return 0;
    return drag_step(x, y, buttons, modifiers, state);
  }

  // Pointer motion: the rubber band while under construction; taken and
  // ignored otherwise; 0 when not picked.
  int move_step(int x, int y) { return move_step(x, y, Always_ready{}); }
  // The same for a class that checks its pipeline only once the motion is
  // known to be a rubber band (`ready`, false gives 0).
  template <class Ready>
  int move_step(int x, int y, Ready ready) {
    if (picked_m == 0) return 0;
    if (!is_under_construction()) return 1;
    if (!ready()) return 0;
    self().follow_pointer(x, y);
    redraw();
    return 1;
  }

 private:
  template <class Drag_state>
  static bool is_nothing(const Drag_state& s) {
    return s == Drag_state{};
  }
  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};
