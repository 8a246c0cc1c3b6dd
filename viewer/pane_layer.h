// What the host itself draws over every pane of a view, after the pane's
// overlays, at each repaint: the information text with its icons. A layer
// is told of each full repaint of a pane, and when the view state behind
// its immediate drawing changed (after a repaint, whose new frame started
// the immediate drawing afresh, and after a window/level change brought to
// the screen).
#pragma once

class Image_display;
class Viewer_view;
struct View_pane;

class Pane_layer {
 public:
  virtual ~Pane_layer() = default;
  // Lays out the layer on the pane (its rectangle and the image it shows).
  virtual void layout_pane(Viewer_view& view, Image_display* surface, const View_pane& pane) = 0;
  // The view state changed and the immediate drawing was started afresh.
  virtual void view_state_changed(Viewer_view& view, Image_display* surface) = 0;
};
