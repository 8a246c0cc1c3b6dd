// Interactive_overlay: the pieces of the common interaction pattern that
// every user-drawn overlay (annotations, measurements) shares, written once:
// the viewport rule for pointer positions, the conversions between device
// and image pixels, the redraw after a change, the end of a user change with
// dirty(), self-removal on a deletion key and deactivation with a new layout.
//
// It adds no virtual operation and no field, so a class derived from it keeps
// the virtual interface of QK_Overlay in its fixed order. Each class keeps its
// own checks (which pipeline message it logs, whether a missing view is a
// precondition or a logged error) and calls these helpers for the rest:
//
//   int My_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, ...) {
//     QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
//     return is_deletion_key(key, ascii) ? remove_self() : 0;
//   }
//
// The two-click construction and the end/body drags built on these helpers
// are in overlay/two_click_editing.h.
#pragma once

#include <string_view>

#include "overlay/overlay.h"
#include "overlay/viewport.h"

class Interactive_overlay : public QK_Overlay {
 public:
  using QK_Overlay::QK_Overlay;

 protected:
  // The standard pipeline message of the annotation graphics.
  static constexpr std::string_view pipe_not_specified = "Pipe not specified.";

  Viewport viewport() const {
    return {viewport_x_m, viewport_y_m, viewport_width_m, viewport_height_m};
  }
  // Rule of every drag: 0 <= x < viewport width, 0 <= y < viewport height.
  bool in_viewport(int x, int y) const { return viewport().contains(x, y); }

  // True when there is a pipeline; otherwise logs ERROR `message` from `where`.
  bool require_pipe(std::string_view where, std::string_view message = pipe_not_specified) const;
  // The same for the view, for classes that log a missing view instead of
  // asserting it.
  bool require_view(std::string_view where, std::string_view message) const;

  // Device pixels -> image pixels and back with the pipeline (unchanged
  // without one; callers check the pipeline first).
  QK_Point to_image(int x, int y) const;
  QK_Point to_device(const QK_Point& p) const;
  QK_Line to_device(const QK_Line& line) const;

  // refresh() and draw() when there is a surface: the picture after a change.
  void redraw();
  // Whether draw() may draw: visible and laid out on a surface. Otherwise a
  // picked overlay is deactivated, since nobody can see what it would edit.
  bool ready_to_draw();
  // The usual rules of a layout once it is stored: the visibility rule when
  // there is a view, and a picked overlay given no surface is deactivated.
  void apply_layout_rules();
  // store_layout() and apply_layout_rules(); true when the layout is to draw
  // the retained picture (shows_retained_picture()).
  bool accept_layout(Image_display* surface, int x, int y, int width, int height);
  // Whether a layout draws the retained picture: visible, not picked (the
  // active overlay is drawn by draw()) and with a surface.
  bool shows_retained_picture() const {
    return visible_m != 0 && picked_m == 0 && output_m != nullptr;
  }

  // The end of a completed user change: dirty(), the drag ends, redraw.
  template <class Drag_state>
  void finish_change(Drag_state& drag_state) {
    dirty();
    drag_state = Drag_state{};
    redraw();
  }

  // The deletion: Image_view::remove_overlay(this), picked_m = 0, refresh
  // when there is a surface, dirty(); returns 1. The view disposes of the
  // overlay only after the handler returns. Callers test the key
  // (is_deletion_key) and the view first.
  int remove_self();
  // A key press that removes the overlay when it is a deletion key and
  // there is a view (otherwise logs ERROR `no_view` from `where`); any other
  // key is not handled.
  int remove_on_deletion_key(QK_KEY key, unsigned char ascii, std::string_view where,
                             std::string_view no_view);

  // picked_m = 0, the view is told (when there is one), the drag ends, and
  // with a surface the overlay lays itself out again and refreshes.
  template <class Drag_state>
  void deactivate_and_relayout(Drag_state& drag_state) {
    picked_m = 0;
    tell_view_deactivated();
    drag_state = Drag_state{};
    relayout_and_refresh();
  }

  // Presses and releases of buttons other than the first: taken (1) while
  // the overlay is under construction, not handled (0) once complete.
  int other_button_result() const { return is_completely_created() != 0 ? 0 : 1; }

 private:
  void tell_view_deactivated();
  void relayout_and_refresh();
};
