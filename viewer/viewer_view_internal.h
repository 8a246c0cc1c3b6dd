// Private parts of Viewer_view shared by its source files.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "overlay/overlay.h"
#include "viewer/dicom_image.h"
#include "viewer/frame_surface.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

struct Viewer_view::Image_slot {
  const View_image* image = nullptr;  // the view's stack holds it
  std::unique_ptr<Viewer_pipeline> pipe;
  std::vector<std::unique_ptr<QK_Overlay>> overlays;  // oldest first
  // The last rendered pane picture and the pipeline revision it shows.
  Pane_picture picture;
  unsigned long picture_revision = 0;
  bool has_picture = false;
};

class Viewer_view::Operation_scope {
 public:
  explicit Operation_scope(Viewer_view& view) : view_m(view) {
    if (view_m.depth_m++ == 0)
      view_m.operating_thread_m.store(std::this_thread::get_id(), std::memory_order_release);
  }
  Operation_scope(const Operation_scope&) = delete;
  Operation_scope& operator=(const Operation_scope&) = delete;
  ~Operation_scope() {
    if (--view_m.depth_m == 0) {
      view_m.dispose_removed_overlays();
      view_m.operating_thread_m.store(std::thread::id(), std::memory_order_release);
    }
  }

 private:
  Viewer_view& view_m;
};
