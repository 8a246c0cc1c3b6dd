// The workstation's main window as the overlays see it: its application
// and the description of the display it is shown on; and the window of a
// view that has one. Defaults: absent.
#pragma once

#include <cstdint>

#include "host/image_display.h"
#include "host/qk_types.h"

class Application;

class Main_window {
 public:
  virtual ~Main_window() = default;
  virtual Application* get_application() const { return nullptr; }
  // The display's description, or null; display_size_m is the size, in
  // pixels, the tools scale pointer motion by.
  virtual const Image_display::Device_info* get_device_info() const { return nullptr; }
};

// A view's own window: its client rectangle in window pixels ((0, 0) at the
// upper-left corner) and a 32-bit handle plug-ins may be given.
class View_window {
 public:
  virtual ~View_window() = default;
  virtual void get_client_rect(CRect& rect) const { rect = CRect(); }
  virtual std::uint32_t get_handle() const { return 0; }
};
