// The test host of the view tools: the unit-test host grown by what the
// tools ask of a view (interaction modes, the run of images shown, the
// active image, stack stepping, reduced quality, the inset overlay, the
// main window, the calibration store) and of a pipeline (pixel depth,
// photometric interpretation, mirroring facts, the image behind it). The
// view applies commands to its pipeline and hands synchronised commands to
// a second pipeline, as a view synchronised with one other would.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "host/calibration_store.h"
#include "host/image_attributes.h"
#include "host/main_window.h"
#include "host/pipe_state.h"
#include "host/view_container.h"
#include "tests/support/dirty_counter.h"
#include "tests/support/test_host.h"

namespace tool_test {

class Tool_pipeline : public Test_pipeline {
 public:
  unsigned short get_pixel_depth() const override { return depth_m; }
  int get_photometric() const override { return photometric_m; }
  int is_virtual_3d() const override { return virtual_3d_m; }
  const IPipe_image* get_pipe_image() const override { return pipe_image_m; }
  int get_rotation() const override { return rotation_m; }
  int is_flipped_horizontally() const override { return flipped_m; }
  int get_original_image_flip() const override { return image_flip_m; }
  IM_ORIG_LAT get_original_image_laterality() const override { return laterality_m; }
  int get_mirrored_sync_enabled() const override { return mirrored_sync_m; }
  // Laterality alone decides, as the two int arguments are ignored. A pipeline with laterality_m 1
  // that is asked about 2 answers 0, which is how the pan test sets up a partner showing the other
  // side.
  int same_mirroring(IM_ORIG_LAT laterality, int, int) const override {
    return laterality == laterality_m ? 1 : 0;
  }
  double get_original_pixel_aspect_ratio() const override { return aspect_ratio_m; }
  // Both outputs are written even when the answer is 0, so a caller has to go by the return value
  // and not by x and y.
  int get_original_pixel_size(double& x, double& y) const override {
    x = original_x_m;
    y = original_y_m;
    return has_original_size_m ? 1 : 0;
  }
  void flush_wl(double*, double*) override { ++flushes_m; }

  unsigned short depth_m = 12;
  int photometric_m = 2;  // MONOCHROME2
  int virtual_3d_m = 0;
  const IPipe_image* pipe_image_m = nullptr;
  int rotation_m = 0;
  int flipped_m = 0;
  int image_flip_m = 0;
  IM_ORIG_LAT laterality_m = 0;
  int mirrored_sync_m = 0;
  bool has_original_size_m = false;
  double original_x_m = 0.0;
  double original_y_m = 0.0;
  int flushes_m = 0;
};

// An image of a given size with an optional virtual-3D table.
class Tool_image : public Image {
 public:
  int get_width() const override { return width_m; }
  int get_height() const override { return height_m; }
  // With an empty positions_m the base class answers. Otherwise the caller gets an array of its
  // own, which later changes to positions_m do not reach. The count is in floats: six entries give
  // 6.
  int get_virtual_3d_positions(std::unique_ptr<float[]>& table, unsigned& count) const override {
    if (positions_m.empty()) return Image::get_virtual_3d_positions(table, count);
    table = std::make_unique<float[]>(positions_m.size());
    std::copy(positions_m.begin(), positions_m.end(), table.get());
    count = static_cast<unsigned>(positions_m.size());
    return 1;
  }
  int width_m = 100;
  int height_m = 80;
  std::vector<float> positions_m;
};

class Tool_store : public Calibration_store {
 public:
  int get_calibration(double& x, double& y) const override {
    x = x_m;
    y = y_m;
    return calibrated_m ? 1 : 0;
  }
  // Takes the numbers without a range check and counts each call, so setting the same values twice
  // still shows as two calibrations.
  void set_calibration(double x, double y) override {
    x_m = x;
    y_m = y;
    calibrated_m = true;
    ++calibrations_m;
  }
  int get_warning_position(double& fx, double& fy) const override {
    fx = fx_m;
    fy = fy_m;
    return has_position_m ? 1 : 0;
  }
  void set_warning_position(double fx, double fy) override {
    fx_m = fx;
    fy_m = fy;
    has_position_m = true;
  }
  bool calibrated_m = false;
  double x_m = 0.0;
  double y_m = 0.0;
  int calibrations_m = 0;
  bool has_position_m = false;
  double fx_m = 0.0;
  double fy_m = 0.0;
};

class Tool_container : public Image_view_container {
 public:
  // The view argument plays no part: whichever view asks gets the one store_m, which is null until
  // something sets it.
  Calibration_store* get_calibration_store(const Image_view*) const override { return store_m; }
  Display_set* get_display_set(const Image_view*) const override { return display_set_m; }
  Calibration_store* store_m = nullptr;
  Display_set* display_set_m = nullptr;
};

class Tool_window : public Main_window {
 public:
  // Null means the window knows no display, a different case from a known display of size 0. The
  // zoom tests try both.
  const Image_display::Device_info* get_device_info() const override {
    return has_info_m ? &info_m : nullptr;
  }
  bool has_info_m = false;
  Image_display::Device_info info_m;
};

class Tool_view : public Test_view {
 public:
  int get_modified_interaction_mode() const override { return mode_m; }
  int get_mouse_wheel_interaction_mode() const override { return wheel_mode_m; }
  int get_n_images() const override { return n_images_m; }
  int get_original_n_images() const override { return n_images_m; }
  int get_first_image() const override { return first_image_m; }
  // The index is stored without being held to n_images_m, so a test can put the view past its last
  // image, and each call is logged even if the index repeats.
  void set_first_image(int index) override {
    first_image_m = index;
    first_image_calls_m.push_back(index);
  }
  int get_active_image() const override { return active_image_m; }
  // Counts the call and drops the argument; the active and first image stay where they are.
  void next_image(int) override { ++next_calls_m; }
  void previous_image(int) override { ++previous_calls_m; }
  // The request is logged before the answer is given, so a refused one (reduced_answer_m 0) is in
  // the list too.
  int set_reduced_image_quality(int on) override {
    reduced_calls_m.push_back(on);
    return reduced_answer_m;
  }
  int allow_manual_calibration() const override { return allow_calibration_m; }
  QK_Overlay* get_inset_overlay() const override { return inset_m; }
  Main_window* get_main_window() const override { return window_m; }
  Image_view_container* get_container() const override { return container_m; }
  void update_window_level() override { ++window_level_updates_m; }

  // The index is only logged and does not select a pipeline. It is logged for a null modifier as
  // well, which then changes nothing.
  void apply_pipe_modifier(Pipe_modifier* modifier, int image_index) override {
    applied_indices_m.push_back(image_index);
    if (modifier != nullptr) modifier->modify_pipe(pipe_m);
  }
  // Ownership passes to synced_m, and the caller's pointer is cleared so that it cannot delete or
  // send the command again. Without a partner pipeline the command is still kept and can be
  // counted; a null one is not.
  void add_sync_operation(Pipe_modifier*& modifier) override {
    if (modifier == nullptr) return;
    if (sync_pipe_m != nullptr) modifier->modify_pipe(sync_pipe_m);
    synced_m.emplace_back(modifier);
    modifier = nullptr;
  }

  int mode_m = 0;
  int wheel_mode_m = 0;
  int n_images_m = 1;
  int first_image_m = 0;
  int active_image_m = 0;
  int reduced_answer_m = 1;
  int allow_calibration_m = 1;
  QK_Overlay* inset_m = nullptr;
  Main_window* window_m = nullptr;
  Image_view_container* container_m = nullptr;
  Image_pipeline* sync_pipe_m = nullptr;
  int next_calls_m = 0;
  int previous_calls_m = 0;
  int window_level_updates_m = 0;
  std::vector<int> first_image_calls_m;
  std::vector<int> reduced_calls_m;
  std::vector<int> applied_indices_m;
  std::vector<std::unique_ptr<Pipe_modifier>> synced_m;
};

// Everything wired together; the pipeline shows a 100 x 80 image in a
// 400 x 300 pane at zoom 1, not fitted.
struct Tool_host {
  Tool_host() {
    view.app_m = &app;
    view.pipe_m = &pipe;
    view.store_m = &store;
    view.container_m = &container;
    view.window_m = &window;
    container.store_m = &calibrations;
    pipe.view_m = &view;
    pipe.pipe_image_m = &image;
    // The partner gets the same pane, but nothing here attaches it: view.sync_pipe_m stays null
    // until a test sets it.
    for (Tool_pipeline* p : {&pipe, &sync_pipe}) {
      p->state_m.fit_m = 0;
      p->state_m.pane_width_m = 400;
      p->state_m.pane_height_m = 300;
    }
  }
  // A copy would carry pointers into the host it came from, view.pipe_m among them.
  Tool_host(const Tool_host&) = delete;
  Tool_host& operator=(const Tool_host&) = delete;

  Test_application app;
  Tool_pipeline pipe;
  Tool_pipeline sync_pipe;
  Tool_image image;
  Test_record_store store;
  Tool_store calibrations;
  Tool_container container;
  Tool_window window;
  Tool_view view;
  // Must stay below app, because members are built in the order declared and this one takes app's
  // router.
  Dirty_counter dirty{app.router_m};
};

}  // namespace tool_test
