/*
 * Answers window questions from the size of the view's display surface, read anew at each call.
 * Without a display the size is 0 x 0, which gives an empty client rectangle and no device
 * information.
 */
#include "viewer/view_windows.h"

#include "host/image_display.h"
#include "viewer/viewer_view.h"

namespace {

void surface_size(const Viewer_view& view, int& width, int& height) {
  width = height = 0;
  if (Image_display* display = view.get_display()) display->get_size(width, height);
}

}  // namespace

Application* Viewer_main_window::get_application() const { return view_m.get_application(); }

const Image_display::Device_info* Viewer_main_window::get_device_info() const {
  int width = 0;
  int height = 0;
  surface_size(view_m, width, height);
  if (height <= 0) return nullptr;
  // The returned pointer refers to this member, so the next call overwrites what an earlier caller
  // still holds.
  info_m = Image_display::Device_info();
  info_m.valid_m = 1;
  info_m.display_size_m = height;
  return &info_m;
}

void Viewer_view_window::get_client_rect(CRect& rect) const {
  int width = 0;
  int height = 0;
  surface_size(view_m, width, height);
  rect = CRect(0, 0, width, height);
}
