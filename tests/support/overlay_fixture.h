// An overlay of the class under test on the test host: pipeline, id 1 on
// image 0, laid out on a recording surface that covers its viewport, with
// the events the host routes to it and a count of "image_dirty_msg".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "overlay/overlay.h"
#include "tests/support/dirty_counter.h"
#include "tests/support/test_host.h"
#include "viewer/recording_display.h"

struct Pane_size {
  int width = 512;
  int height = 512;
};

template <class Overlay>
class Overlay_fixture : public ::testing::Test {
 protected:
  static constexpr int id = 1;

  explicit Overlay_fixture(Pane_size pane = {}) : pane_m(pane), surface(pane.width, pane.height) {
    recreate();
  }

  // A new overlay in place of the old one. The view forgets the old one
  // first, so nothing it recorded can be taken for the new one.
  void recreate() {
    if (overlay != nullptr) host.view.forget(overlay.get());
    overlay = std::make_unique<Overlay>(&host.view, nullptr);
    overlay->set_pipe(&host.pipe);
    overlay->set_id(id);
    layout();
  }
  void layout() { overlay->set(&surface, 0, 0, pane_m.width, pane_m.height); }

  int pick(int x, int y) { return base().pick(x, y); }
  int press(int x, int y, int button = 1) {
    return overlay->button_press(x, y, button, 0, 0, nullptr);
  }
  int release(int x, int y, int button = 1) {
    return overlay->button_release(x, y, button, 0, 0, nullptr);
  }
  int drag(int x, int y, int buttons = 1) {
    return overlay->pointer_drag(x, y, buttons, 0, 0, nullptr);
  }
  int move(int x, int y) { return overlay->pointer_move(x, y, 0, 0, nullptr); }
  int key(QK_KEY code, unsigned char ascii = 0) {
    return overlay->key_press(0, 0, code, ascii, 0, 0, 0, 0, nullptr);
  }
  // A click: the host picks the overlay, then press and release.
  void click(int x, int y) {
    pick(x, y);
    press(x, y);
    release(x, y);
  }
  // A press on the complete overlay, a drag by way of the middle to
  // (x2, y2) and the release there; false when the press misses it.
  bool press_drag_release(int x1, int y1, int x2, int y2) {
    if (pick(x1, y1) == 0) return false;
    press(x1, y1);
    drag((x1 + x2) / 2, (y1 + y2) / 2);
    drag(x2, y2);
    release(x2, y2);
    return true;
  }
  bool removed() const { return host.view.was_removed(overlay.get()); }

  QK_Overlay& base() { return *overlay; }
  // The drawing calls of the retained (set) or immediate (draw) picture.
  std::vector<std::string> calls_of_set() {
    surface.clear();
    layout();
    return surface.calls();
  }
  std::vector<std::string> calls_of_draw() {
    surface.clear();
    overlay->draw();
    return surface.calls();
  }

  Pane_size pane_m;
  Test_host host;
  Recording_display surface;
  Dirty_counter dirty{host.app.router_m};
  std::unique_ptr<Overlay> overlay;
};
