// The stored record of a region: the outline as a list of points, the
// label and, for the histogram variant, the curve.
#include <algorithm>

#include "host/image_pipeline.h"
#include "host/pipe_overlay.h"
#include "measure/base_area_overlay.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"

void Base_area_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Base_area_overlay::save_state")) return;
  internal_save_state(record);
  std::string nodes;
  // Neighbouring edges share a point, so the first edge gives its start and after that each edge
  // gives only its end: edges A-B and B-C become A;B;C. Without edges the value stays empty.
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
  // calculate() has to run before the text is read for "res", so that a label that is still empty
  // can be filled in first.
  if (result_string_m.text_m.empty()) calculate();
  record->put_value("res", result_string_m.text_m);
  // The value -1 is kept out of the record; restore_state() leaves precision_m as it was when the
  // key is missing.
  if (precision_m != -1) record->put_value("precision", int_text(precision_m));
  if (histogram_valid_m != 0 && pipe_m != nullptr) histogram_m.save_state(record, pipe_m);
}

void Base_area_overlay::restore_state(Pipe_overlay* record) {
  static constexpr std::string_view where = "Base_area_overlay::restore_state";
  if (!record_to_restore(record, where)) return;
  edges_m.clear();
  if (const char* nodes = record->get_value("nodes")) {
    bool first = true;
    QK_Point previous;
    QK_Point point;
    // Each point after the first closes an edge from its predecessor, so A;B;C gives back A-B and
    // B-C, and a single point gives no edge.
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
  // A negative number becomes -1, and a large one is capped at max_precision.
  if (read_optional_int_key(*record, "precision", precision))
    precision_m = precision < 0 ? -1 : std::min(precision, max_precision);
  if (const char* res = record->get_value("res")) result_string_m.text_m = res;
  if (pipe_m != nullptr) histogram_m.restore_state(record, pipe_m);
  create_state_m = complete_state;
}
