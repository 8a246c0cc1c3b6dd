// The reference host's main window as the overlays see it: the
// application of the views shown in it; no description of the display.
#pragma once

#include "host/main_window.h"

class Viewer_main_window : public Main_window {
 public:
  explicit Viewer_main_window(Application* app) : app_m(app) {}
  Application* get_application() const override { return app_m; }

 private:
  Application* app_m;
};
