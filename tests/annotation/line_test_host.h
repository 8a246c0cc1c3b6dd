// Fixture pieces of the line, distance and angle tests: the test host with
// a 512 x 512 recording surface, a capture of the log, a counter of
// "image_dirty_msg" and short event helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/message_router.h"
#include "host/qk_log.h"
#include "tests/support/test_host.h"
#include "viewer/recording_display.h"

namespace line_test {

inline constexpr int pane = 512;

// Collects what qk_log writes while alive, without the time and thread prefix.
class Captured_log {
 public:
  Captured_log() : file_m(std::tmpfile()) { qk_set_log_stream(file_m); }
  ~Captured_log() {
    qk_set_log_stream(nullptr);
    if (file_m != nullptr) std::fclose(file_m);
  }
  Captured_log(const Captured_log&) = delete;
  Captured_log& operator=(const Captured_log&) = delete;

  // "Class::method - LEVEL - message" lines.
  std::vector<std::string> texts() const {
    std::vector<std::string> lines;
    if (file_m == nullptr) return lines;
    std::fflush(file_m);
    std::rewind(file_m);
    std::string line;
    for (int c = std::fgetc(file_m); c != EOF; c = std::fgetc(file_m)) {
      if (c != '\n') {
        line.push_back(static_cast<char>(c));
        continue;
      }
      lines.push_back(strip_prefix(line));
      line.clear();
    }
    std::fseek(file_m, 0, SEEK_END);
    return lines;
  }

 private:
  // "YYYY-MM-DD hh:mm:ss.mmm T<thread> text": the text follows the third blank.
  static std::string strip_prefix(const std::string& line) {
    std::size_t at = 0;
    for (int i = 0; i < 3 && at != std::string::npos; ++i) at = line.find(' ', at + (i > 0));
    return at == std::string::npos ? line : line.substr(at + 1);
  }
  std::FILE* file_m;
};

class Dirty_count {
 public:
  explicit Dirty_count(Message_router& router) : router_m(router) {
    router_m.subscribe("image_dirty_msg", &Dirty_count::s_count, this);
  }
  ~Dirty_count() { router_m.unsubscribe("image_dirty_msg", &Dirty_count::s_count, this); }
  Dirty_count(const Dirty_count&) = delete;
  Dirty_count& operator=(const Dirty_count&) = delete;
  int value() const { return count_m; }

 private:
  static void s_count(Message*, void* context) { ++static_cast<Dirty_count*>(context)->count_m; }
  Message_router& router_m;
  int count_m = 0;
};

// An overlay on the test host, laid out on the whole pane, with the events
// the host routes to it.
template <class Overlay>
class Overlay_fixture : public ::testing::Test {
 protected:
  void SetUp() override { recreate(); }

  void recreate() {
    overlay = std::make_unique<Overlay>(&host.view, nullptr);
    overlay->set_pipe(&host.pipe);
    overlay->set_id(1);
    layout();
  }
  void layout() { overlay->set(&surface, 0, 0, pane, pane); }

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

  Test_host host;
  Recording_display surface{pane, pane};
  Dirty_count dirty{host.app.router_m};
  std::unique_ptr<Overlay> overlay;
};

}  // namespace line_test
