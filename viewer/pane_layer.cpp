#include "viewer/pane_layer.h"

#include "viewer/viewer_view.h"

Pane_layer::~Pane_layer() {
  // The derived layer is gone already: the views only drop the pointer.
  const std::vector<Viewer_view*> views = views_m;
  for (Viewer_view* view : views) view->detach_pane_layer(this);
}
