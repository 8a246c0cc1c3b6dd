/*
 * Answers the host interfaces from public fields and maps that a test sets beforehand, and records
 * requests for it to check afterwards. Test_host's constructor wires the parts with raw pointers:
 * the view reaches the application, pipeline and store, and the pipeline reaches back to the view.
 */
#include "tests/support/test_host.h"

#include <algorithm>

std::string Test_application::localize(const std::string& text) const {
  const auto it = translations_m.find(text);
  return it == translations_m.end() ? text : it->second;
}

const char* Test_application::get_config_value(const std::string& key, int) const {
  const auto it = config_m.find(key);
  return it == config_m.end() ? nullptr : it->second.c_str();
}

void Test_pipeline::transform_point(QK_Point& p) const {
  // The cast drops the fraction, so a round trip can lose a pixel: 3 at scale 1.5 gives 4, and
  // invert_point turns 4 into 2.
  p.x_m = static_cast<int>(p.x_m * scale_x_m + offset_x_m);
  p.y_m = static_cast<int>(p.y_m * scale_y_m + offset_y_m);
}

void Test_pipeline::invert_point(QK_Point& p) const {
  if (scale_x_m != 0.0) p.x_m = static_cast<int>((p.x_m - offset_x_m) / scale_x_m);
  if (scale_y_m != 0.0) p.y_m = static_cast<int>((p.y_m - offset_y_m) / scale_y_m);
}

int Test_pipeline::get_pixel_size(double& x, double& y) const {
  // y is passed before x here, the reverse of this method's own parameters.
  if (spacing_m.pixel_spacing_m.get_pixel_spacing(y, x) != 0) return 1;
  x = y = 0.0;
  return 0;
}

int Test_pipeline::get_pixel_calibration(double& a, double& b) const {
  a = calibration_a_m;
  b = calibration_b_m;
  return calibrated_m ? 1 : 0;
}

int Test_pipeline::get_tissue_region(QK_Rectangle& rect) const {
  rect = tissue_region_m;
  return tissue_result_m;
}

Pipe_overlay* Test_record_store::get_record(int image_index, int id) {
  const auto it = records_m.find({image_index, id});
  return it == records_m.end() ? nullptr : &it->second;
}

void Test_record_store::record_changed(int image_index, int id) {
  changes_m.emplace_back(image_index, id);
}

Pipe_overlay& Test_record_store::add_record(int image_index, int id) {
  auto& record = records_m[{image_index, id}];
  // An existing record is overwritten in its map node, so pointers from get_record stay valid but
  // see the new contents.
  record = Pipe_overlay(static_cast<unsigned>(id));
  return record;
}

Test_view::Test_view() = default;

Image_pipeline* Test_view::get_displayed_pipe(int index) const {
  return index == pipe_index_m ? pipe_m : nullptr;
}

int Test_view::get_pipe_index(const Image_pipeline* pipe) const {
  // Without the null check, a null pipe would match a view that has no pipeline.
  return pipe != nullptr && pipe == pipe_m ? pipe_index_m : -1;
}

bool Test_view::was_removed(const QK_Overlay* overlay) const {
  return std::find(removed_m.begin(), removed_m.end(), overlay) != removed_m.end();
}

void Test_view::forget(const QK_Overlay* overlay) {
  std::erase(removed_m, overlay);
  std::erase(deactivated_m, overlay);
  if (active_m == overlay) active_m = nullptr;
}

Test_host::Test_host() {
  view.app_m = &app;
  view.pipe_m = &pipe;
  view.store_m = &store;
  pipe.view_m = &view;
}
