// What the host itself draws over every pane of a view, after the pane's
// overlays, at each repaint: the information text with its icons. A layer
// is told of each full repaint of a pane, and when the view state behind
// its immediate drawing changed (after a repaint, whose new frame started
// the immediate drawing afresh, and after a window/level change brought to
// the screen).
//
// A layer and the views it is on know each other: a view tells its layers
// when its images are replaced or it goes (forget_view), and a layer that
// goes leaves its views. A layer is used by the threads of its views, so
// views on different threads want layers of their own.
#pragma once

#include <vector>

class Image_display;
class Viewer_view;
struct View_pane;

class Pane_layer {
 public:
  Pane_layer() = default;
  Pane_layer(const Pane_layer&) = delete;
  Pane_layer& operator=(const Pane_layer&) = delete;
  // Leaves every view it is on.
  virtual ~Pane_layer();

  // Lays out the layer on the pane (its rectangle and the image it shows).
  virtual void layout_pane(Viewer_view& view, Image_display* surface, const View_pane& pane) = 0;
  // The view state changed and the immediate drawing was started afresh.
  virtual void view_state_changed(Viewer_view& view, Image_display* surface) = 0;
  // The view's images (and their pipelines) are replaced, or the view or
  // the layer goes: nothing made for them may be used any more.
  virtual void forget_view(Viewer_view& view) = 0;

 private:
  friend class Viewer_view;
  std::vector<Viewer_view*> views_m;
};
