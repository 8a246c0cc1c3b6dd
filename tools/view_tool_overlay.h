// View_tool_overlay: the base of the view tools that turn pointer motion
// into pipeline commands (window/level, pan, zoom) and of the crop marker.
// It hit-tests nothing, draws nothing in the immediate picture, lays out
// nothing but the viewport it is given, and is never stored; each tool
// overrides what it does.
#pragma once

#include "overlay/never_stored.h"
#include "overlay/overlay.h"

class View_tool_overlay : public Never_stored<QK_Overlay> {
 public:
  using Never_stored<QK_Overlay>::Never_stored;

 protected:
  int pick_test(int, int) override { return 0; }

 public:
  void draw() override {}
  void set(Image_display* surface, int x, int y, int width, int height) override {
    store_layout(surface, x, y, width, height);
  }

 protected:
  int is_completely_created() const override { return 0; }
};
