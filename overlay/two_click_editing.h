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
// it checks its pipeline. It provides the hooks of overlay/editing_hooks.h
// (every shape those of Editable_shape; move_step needs a Rubber_band_shape,
// press_step a Two_click_shape) and declares `friend struct Editing_hooks;`.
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
#include "overlay/editing_hooks.h"
#include "overlay/interactive_overlay.h"

struct Always_ready {
  bool operator()() const { return true; }
};

template <class Derived>
class Two_click_editing : public Interactive_overlay {
 public:
  // Derived is complete here (its constructor is being compiled), so the
  // hooks every step needs are checked once for every shape. The steps are
  // templates so that clang, too, checks them only where they are used.
  template <class D = Derived>
    requires Editable_shape<D>
  Two_click_editing(Image_view* view, Tagparse* config) : Interactive_overlay(view, config) {}

 protected:
  bool is_under_construction() const {
    const int state = create_state();
    return state > 0 && state < complete_state();
  }
  bool is_complete() const { return create_state() == complete_state(); }
  // Complete in the complete state (a class may override it).
  int is_completely_created() const override { return is_complete() ? 1 : 0; }

  // A press of button 1 (rules 1 to 3).
  template <class D = Derived>
    requires Two_click_shape<D>
  int press_step(int x, int y) {
    Derived& d = self();
    int& state = Editing_hooks::create_state(d);
    if (state == 0) {
      Editing_hooks::place_first(d, x, y);
      state = 1;
      return 1;
    }
    if (is_under_construction()) {
      Editing_hooks::place_second(d, x, y);
      state = complete_state();
      Editing_hooks::drag_state(d) = Editing_hooks::completion_drag<Derived>();
      return 1;
    }
    return grab_step(x, y);
  }

  // A press of button 1 on the complete shape (rule 3): its hit test
  // through grab(); a miss deactivates the overlay and is not handled. Also
  // for shapes complete at their first click, which have no press_step.
  int grab_step(int x, int y) {
    if (Editing_hooks::grab(self(), x, y) == 0) {
      deactivate();
      return 0;
    }
    return 1;
  }

  // button_press for a class that checks its pipeline (logging from
  // `where`) before the button: other buttons as other_button_result(),
  // button 1 through press_step.
  template <class D = Derived>
    requires Two_click_shape<D>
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
    if (picked_m == 0 || !is_complete() || is_nothing(Editing_hooks::drag_state(d))) return 0;
    if (!ready()) return 0;
    Editing_hooks::move_dragged(d, x, y);
    finish_change(Editing_hooks::drag_state(d));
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
    if ((buttons & 1) == 0 || picked_m == 0 || create_state() == 0) return 0;
    if (is_under_construction()) return pointer_move(x, y, modifiers, state, nullptr);
    if (is_nothing(Editing_hooks::drag_state(d))) return 0;
    if (!ready()) return 0;
    Editing_hooks::move_dragged(d, x, y);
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
  template <class D = Derived>
    requires Rubber_band_shape<D>
  int move_step(int x, int y) {
    return move_step(x, y, Always_ready{});
  }
  // The same for a class that checks its pipeline only once the motion is
  // known to be a rubber band (`ready`, false gives 0).
  template <class Ready, class D = Derived>
    requires Rubber_band_shape<D>
  int move_step(int x, int y, Ready ready) {
    if (picked_m == 0) return 0;
    if (!is_under_construction()) return 1;
    if (!ready()) return 0;
    Editing_hooks::follow_pointer(self(), x, y);
    redraw();
    return 1;
  }

 private:
  template <class Drag_state>
  static bool is_nothing(const Drag_state& s) {
    return s == Drag_state{};
  }
  int create_state() const { return Editing_hooks::create_state(self()); }
  static constexpr int complete_state() { return Editing_hooks::complete_state<Derived>(); }
  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }
};
