// Kinds of views the overlays tell apart with a run-time type test: a view
// with a window of its own (NT_Image_view), the view that hosts overlay
// plug-ins (QKV5_Image_view) and the thumbnail view of a study
// (QKV5_Icon_view). Each adds the queries only that kind answers; defaults
// report "absent".
#pragma once

#include "host/image_view.h"

class View_window;

class NT_Image_view : public Image_view {
 public:
  // The view's window, or null.
  virtual View_window* get_window() const { return nullptr; }
  // Non-zero when the image has CAD marks / must not be archived.
  virtual int has_cad_marks(int /*image_index*/) const { return 0; }
  virtual int is_do_not_archive(int /*image_index*/) const { return 0; }
};

class QKV5_Image_view : public Image_view {
 public:
  // Non-zero when overlay plug-ins are active for the image.
  virtual int get_overlay_plugin_state(int /*image_index*/) const { return 0; }
};

class QKV5_Icon_view : public Image_view {};
