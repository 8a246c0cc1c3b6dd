// A small in-memory host for unit tests: an application with a router and
// configuration keys, a pipeline with a configurable affine mapping, a
// record store that counts notifications, and a view tying them together.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/application.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/message_router.h"
#include "host/pipe_overlay.h"

class Test_application : public Application {
 public:
  std::string localize(const std::string& text) const override;
  const char* get_config_value(const std::string& key, int flags = 0) const override;
  Message_router* get_message_router() override { return &router_m; }

  std::map<std::string, std::string> config_m;
  std::map<std::string, std::string> translations_m;
  Message_router router_m;
};

// device = trunc(image * scale + offset); image = trunc((device - offset) / scale)
// (a zero scale leaves that coordinate of a device point as it is).
class Test_pipeline : public Image_pipeline {
 public:
  void transform_point(QK_Point& p) const override;
  void invert_point(QK_Point& p) const override;
  int get_pixel_size(double& x, double& y) const override;
  int get_pixel_calibration(double& a, double& b) const override;
  void get_pixel_spacing_info(Pixel_spacing_info& info) const override { info = spacing_m; }
  double get_pixel_aspect_ratio() const override { return aspect_ratio_m; }
  int get_tissue_region(QK_Rectangle& rect) const override;
  double get_zoom() const override { return scale_x_m; }
  const QK_image* get_cached_image() const override { return image_m; }
  void get_state(Internal_pipe_state& state) const override { state = state_m; }
  void set_state(const Internal_pipe_state& state) override { state_m = state; }
  Image_view* get_view() const override { return view_m; }
  double get_rescale_slope() const override { return slope_m; }
  double get_rescale_intercept() const override { return intercept_m; }

  double scale_x_m = 1.0;
  double scale_y_m = 1.0;
  double offset_x_m = 0.0;
  double offset_y_m = 0.0;
  double aspect_ratio_m = 1.0;
  double slope_m = 1.0;
  double intercept_m = 0.0;
  Pixel_spacing_info spacing_m;
  bool calibrated_m = false;
  double calibration_a_m = 0.0;
  double calibration_b_m = 0.0;
  int tissue_result_m = 0;  // get_tissue_region's answer
  QK_Rectangle tissue_region_m;
  const QK_image* image_m = nullptr;
  Internal_pipe_state state_m;
  Image_view* view_m = nullptr;
};

class Test_record_store : public IPipe_overlay {
 public:
  Pipe_overlay* get_record(int image_index, int id) override;
  void record_changed(int image_index, int id) override;
  // Creates (or replaces) the stored record of (image, id), as the host does.
  Pipe_overlay& add_record(int image_index, int id);

  std::map<std::pair<int, int>, Pipe_overlay> records_m;
  std::vector<std::pair<int, int>> changes_m;
};

class Test_view : public Image_view {
 public:
  Test_view();
  Application* get_application() const override { return app_m; }
  void deactivate_overlay(QK_Overlay* overlay) override { deactivated_m.push_back(overlay); }
  void set_active_overlay(QK_Overlay* overlay) override { active_m = overlay; }
  void remove_overlay(QK_Overlay* overlay) override { removed_m.push_back(overlay); }
  void schedule_update(int reason) override { updates_m.push_back(reason); }
  Image_pipeline* get_current_pipe() const override { return pipe_m; }
  Image_pipeline* get_displayed_pipe(int index) const override;
  int get_pipe_index(const Image_pipeline* pipe) const override;
  int is_showing_annotations() const override { return showing_annotations_m; }
  int is_showing_annotations_by_others() const override { return showing_by_others_m; }
  int is_showing_ps_annotations() const override { return showing_ps_m; }
  int is_showing_overlay_plugins() const override { return showing_plugins_m; }
  std::string get_user() const override { return user_m; }
  int get_tile_rows() const override { return tile_rows_m; }
  int get_tile_columns() const override { return tile_columns_m; }
  IPipe_overlay* get_pipe_overlay_save_if() override { return store_m; }

  // Whether the overlay asked to be removed. The view knows overlays by
  // address only while they live: a test that replaces an overlay makes the
  // view forget it first, so that a new overlay at a reused address is never
  // taken for the old one.
  bool was_removed(const QK_Overlay* overlay) const;
  void forget(const QK_Overlay* overlay);

  Application* app_m = nullptr;
  Test_pipeline* pipe_m = nullptr;
  int pipe_index_m = 0;
  IPipe_overlay* store_m = nullptr;
  int showing_annotations_m = 1;
  int showing_by_others_m = 1;
  int showing_ps_m = 1;
  int showing_plugins_m = 1;
  std::string user_m;
  int tile_rows_m = 1;
  int tile_columns_m = 1;
  QK_Overlay* active_m = nullptr;
  std::vector<QK_Overlay*> deactivated_m;
  std::vector<QK_Overlay*> removed_m;
  std::vector<int> updates_m;
};

// Everything wired together: view -> application, pipeline and store.
struct Test_host {
  Test_host();
  // The parts point at each other: a copy would point into the original.
  Test_host(const Test_host&) = delete;
  Test_host& operator=(const Test_host&) = delete;
  Test_application app;
  Test_pipeline pipe;
  Test_record_store store;
  Test_view view;
};
