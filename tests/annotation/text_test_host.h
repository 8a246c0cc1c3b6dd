// Shared fixture pieces of the text editor and text annotation tests: a
// host, a recording surface and a counter of "image_dirty_msg".
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "info/fontsize.h"
#include "tests/support/dirty_counter.h"
#include "tests/support/test_host.h"
#include "viewer/recording_display.h"

// Sets or unsets the anchor style setting for the lifetime of the object.
class Anchor_style_setting {
 public:
  explicit Anchor_style_setting(std::optional<std::string> value) {
    if (value) {
      setenv("QKV4_ANCHOR_STYLE", value->c_str(), 1);
    } else {
      unsetenv("QKV4_ANCHOR_STYLE");
    }
  }
  ~Anchor_style_setting() { unsetenv("QKV4_ANCHOR_STYLE"); }
  Anchor_style_setting(const Anchor_style_setting&) = delete;
  Anchor_style_setting& operator=(const Anchor_style_setting&) = delete;
};

// A 512 x 512 pane: the recording surface's metrics at the medium size 12
// give ascent 9, descent 3, 6 pixels a byte and a line step of 13.
class Text_fixture : public ::testing::Test {
 protected:
  static constexpr int pane = 512;
  void SetUp() override {
    clear_fontsize();
    unsetenv("QKV4_ANCHOR_STYLE");
  }
  void TearDown() override { clear_fontsize(); }

  Test_host host;
  Recording_display surface{pane, pane};
  Dirty_counter dirty{host.app.router_m};
};
