// The host of the information-text tests: the attribute host with a view
// that answers the information switches, the display set and the status
// queries, a pipeline with orientation facts, a recording surface and a
// configuration written as tagged text. The library-wide display level,
// font sizes and icon configuration are reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/tagparse.h"
#include "host/view_container.h"
#include "info/bitmap_bar.h"
#include "info/dynamics_message.h"
#include "info/fontsize.h"
#include "info/im_info_overlay.h"
#include "overlay/display_level.h"
#include "tests/info/info_test_host.h"
#include "tests/support/log_capture.h"
#include "viewer/recording_display.h"

class Test_display_set : public Display_set {
 public:
  int is_fixed_level() const override { return fixed_level_m; }
  int get_default_font_size() const override { return font_size_m; }
  int fixed_level_m = 0;
  int font_size_m = 12;
};

class Test_container : public Image_view_container {
 public:
  Display_set* get_display_set(const Image_view* /*view*/) const override { return display_set_m; }
  Display_set* display_set_m = nullptr;
};

class Im_info_view : public Info_view {
 public:
  int is_hiding_image_info() const override { return hiding_m; }
  int allows_dynamic_bar_position() const override { return dynamic_bar_m; }
  int allows_update_during_cine() const override { return update_in_cine_m; }
  int cine_loop_running() const override { return cine_m; }
  Image_view_container* get_container() const override { return container_m; }
  int is_showing_stack() const override { return stack_m; }
  int get_quality_level(int /*image_index*/) const override { return quality_m; }
  int get_slab_mode() const override { return slab_mode_m; }

  int hiding_m = 0;
  int dynamic_bar_m = 1;
  int update_in_cine_m = 0;
  int cine_m = 0;
  Image_view_container* container_m = nullptr;
  int stack_m = 0;
  int quality_m = 0;
  int slab_mode_m = 0;
};

class Im_info_pipeline : public Info_pipeline {
 public:
  int get_rotation() const override { return rotation_m; }
  int is_flipped_horizontally() const override { return flipped_m; }
  int is_cropping_applied() const override { return cropped_m; }
  int is_virtual_3d() const override { return virtual_3d_m; }
  int rotation_m = 0;
  int flipped_m = 0;
  int cropped_m = 0;
  int virtual_3d_m = 0;
};

// One pane of 512 x 512 device pixels on a recording surface.
class Im_info_fixture : public ::testing::Test {
 protected:
  static constexpr int pane = 512;

  Im_info_fixture() {
    global_display_level.drop();
    clear_fontsize();
    set_fontsize(nullptr);
    Bitmap_bar::forget_configuration_s();
    view.app_m = &app;
    view.pipe_m = &pipe;
    view.container_m = &container;
    pipe.view_m = &view;
    pipe.pipe_image_m = &image;
    image.set(0x8, 0x60, {"MG"});
    qk_set_app(&app);
  }
  ~Im_info_fixture() override {
    overlay.reset();
    bar.reset();
    qk_set_app(nullptr);
    global_display_level.drop();
    Bitmap_bar::forget_configuration_s();
  }

  // Parses `text` as the "Image_info" section (its children).
  Tagparse* configure(const std::string& text) {
    config = std::make_unique<Tagparse>("Image_info");
    std::string error;
    EXPECT_TRUE(config->parse(text, &error)) << error;
    return config.get();
  }
  // The overlay on `text`, with the icon bar when one was made.
  Im_info_overlay& make(const std::string& text) {
    configure(text);
    overlay = std::make_unique<Im_info_overlay>(&view, &pipe, config.get(), bar.get(), 0);
    return *overlay;
  }
  // The icon bar of the pane, configured by `text` (a "bitmap_bar" element).
  Bitmap_bar& make_bar(const std::string& text) {
    bar_config = std::make_unique<Tagparse>();
    std::string error;
    EXPECT_TRUE(bar_config->parse(text, &error)) << error;
    bar = std::make_unique<Bitmap_bar>(&view, 0, bar_config.get());
    bar->create();
    return *bar;
  }
  void lay_out(Image_display* surface = nullptr) {
    overlay->set(surface != nullptr ? surface : &display, 0, 0, pane, pane);
  }
  // Texts drawn with add_string / draw_string, in order, shadows left out.
  std::vector<std::string> texts(const std::vector<std::string>& list) const {
    std::vector<std::string> out;
    for (const std::string& item : list) {
      if (item.find("#000000") != std::string::npos) continue;
      const std::size_t open = item.find('"');
      const std::size_t close = item.rfind('"');
      if (open != std::string::npos && close > open)
        out.push_back(item.substr(open + 1, close - open - 1));
    }
    return out;
  }
  // Sends the dynamic-update message of the surface.
  void send_dynamics(Image_display* surface = nullptr);

  Test_application app;
  Test_dicom_image image;
  Im_info_pipeline pipe;
  Im_info_view view;
  Test_display_set display_set;
  Test_container container;
  Recording_display display{pane, pane};
  std::unique_ptr<Tagparse> config;
  std::unique_ptr<Tagparse> bar_config;
  std::unique_ptr<Bitmap_bar> bar;
  std::unique_ptr<Im_info_overlay> overlay;
};

inline void Im_info_fixture::send_dynamics(Image_display* surface) {
  Message message(dynamics_message_name(surface != nullptr ? surface : &display));
  app.router_m.send(&message);
}
