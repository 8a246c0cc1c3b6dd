// The drawing context a plug-in gets for the length of one call into it: a
// metafile recorded for the overlay's viewport (its frame in 0.01 mm of the
// surface's reference device), whose world transform maps image pixels
// onto the window, announced to the container while it is open. What the
// plug-in drew is discarded unless close_metafile takes it.
#pragma once

#include "host/image_display.h"
#include "plugin/enh_metafile.h"

class Plugin_overlay;

class Setup_device_context {
 public:
  explicit Setup_device_context(Plugin_overlay* overlay);
  Setup_device_context(const Setup_device_context&) = delete;
  Setup_device_context& operator=(const Setup_device_context&) = delete;
  ~Setup_device_context();

  // Ends the recording (the container is told there is no context any
  // more) and gives its metafile; null when there was no context.
  HENHMETAFILE close_metafile();
  HDC get_dc() const { return dc_m; }
  HENHMETAFILE get_emf() const { return emf_m.get(); }

 private:
  Plugin_overlay* overlay_m;
  HDC dc_m = nullptr;
  Enh_metafile_ptr emf_m;
};

// The frame of a rectangle of reference-device pixels (inclusive corners)
// in 0.01 mm: pixel * size * 100 / resolution, 32-bit, truncating.
RECT frame_of_pixels(HDC reference, long left, long top, long right, long bottom);
