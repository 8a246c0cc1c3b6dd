// The stored record of a region: the outline as a list of points, the
// label and, for the histogram variant, the curve.
#include <algorithm>

#include "host/image_pipeline.h"
#include "host/pipe_overlay.h"
#include "host/qk_log.h"
#include "measure/base_area_overlay.h"
#include "overlay/record_keys.h"

void Base_area_overlay::save_state(Pipe_overlay* record) const {
  if (record == nullptr) {
    qk_log(qk_log_level::error, "Base_area_overlay::save_state",
           "Overlay state not saved. Pipe overlay is NULL.");
    return;
  }
  internal_save_state(record);
  std::string nodes;
  if (!edges_m.empty()) {
    append_point_text(nodes, edges_m.front().first_m);
    for (const QK_Line& e : edges_m) {
      nodes.push_back(';');
      append_point_text(nodes, e.second_m);
    }
  }
  record->put_value("nodes", nodes);
  record->put_value("rx", int_text(result_string_m.position_m.x_m));
  record->put_value("ry", int_text(result_string_m.position_m.y_m));
  // The label text caches the geometry's result; filling it changes
  // nothing stored, so a const save may do it.
  if (result_string_m.text_m.empty()) const_cast<Base_area_overlay*>(this)->calculate();
  record->put_value("res", result_string_m.text_m);
  if (precision_m != -1) record->put_value("precision", int_text(precision_m));
  if (histogram_valid_m != 0 && pipe_m != nullptr) histogram_m.save_state(record, pipe_m);
}

void Base_area_overlay::restore_state(Pipe_overlay* record) {
  static constexpr std::string_view where = "Base_area_overlay::restore_state";
  if (record == nullptr) {
    qk_log(qk_log_level::error, where, "Overlay state not restored. Pipe overlay is NULL.");
    return;
  }
  edges_m.clear();
  if (const char* nodes = record->get_value("nodes")) {
    bool first = true;
    QK_Point previous;
    QK_Point point;
    for_each_point_token(nodes, [&](std::string_view token) {
      read_point_token(token, point);
      point = {clamp_coordinate(point.x_m), clamp_coordinate(point.y_m)};
      if (!first) edges_m.emplace_back(previous, point);
      first = false;
      previous = point;
    });
  }
  const Coordinate_key keys[] = {
      {"rx", &result_string_m.position_m.x_m, "X-coordinate is not set properly."},
      {"ry", &result_string_m.position_m.y_m, "Y-coordinate is not set properly."},
  };
  read_coordinate_keys(*record, keys, where);
  int precision = 0;
  if (read_optional_int_key(*record, "precision", precision))
    precision_m = precision < 0 ? -1 : std::min(precision, max_precision);
  if (const char* res = record->get_value("res")) result_string_m.text_m = res;
  if (pipe_m != nullptr) histogram_m.restore_state(record, pipe_m);
  create_state_m = closed_state;
}
