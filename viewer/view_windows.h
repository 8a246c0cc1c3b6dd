// The windows a reference-host view answers for: the workstation's main
// window (the application and the description of the display, whose size
// is the height of the view's surface) and the view's own window (its
// surface as the client rectangle).
#pragma once

#include "host/main_window.h"

class Viewer_view;

class Viewer_main_window : public Main_window {
 public:
  explicit Viewer_main_window(const Viewer_view& view) : view_m(view) {}
  Application* get_application() const override;
  const Image_display::Device_info* get_device_info() const override;

 private:
  const Viewer_view& view_m;
  mutable Image_display::Device_info info_m;
};

class Viewer_view_window : public View_window {
 public:
  explicit Viewer_view_window(const Viewer_view& view) : view_m(view) {}
  void get_client_rect(CRect& rect) const override;

 private:
  const Viewer_view& view_m;
};
