// The distance measurement on the test host, with its protected state open
// to the tests.
#pragma once

#include "measure/distance_overlay.h"
#include "tests/annotation/line_test_host.h"

namespace distance_test {

class Open_distance : public Distance_overlay {
 public:
  using Distance_overlay::create_state_m;
  using Distance_overlay::description_m;
  using Distance_overlay::Distance_overlay;
  using Distance_overlay::drag_state_m;
  using Distance_overlay::length_result_state_m;
  using Distance_overlay::line_m;
  using Distance_overlay::man_calibrated_m;
  using Distance_overlay::pick_test;
  using Distance_overlay::precision_m;
  using Distance_overlay::restore_state;
  using Distance_overlay::result_drag_m;
  using Distance_overlay::result_grab_m;
  using Distance_overlay::result_offset_m;
  using Distance_overlay::result_string_m;
  using Distance_overlay::save_state;
  using Distance_overlay::text_ascent_m;
  using Distance_overlay::text_descent_m;
  using Distance_overlay::text_width_m;
};

class Distance_fixture : public line_test::Overlay_fixture<Open_distance> {
 protected:
  // Two clicks draw the line; the overlay stays active.
  void build(QK_Point a, QK_Point b) {
    click(a.x_m, a.y_m);
    press(b.x_m, b.y_m);
    release(b.x_m, b.y_m);
  }
  // A complete line laid out as the host lays out inactive overlays.
  void build_inactive(QK_Point a, QK_Point b) {
    build(a, b);
    base().deactivate();
  }
  const std::string& label() const { return overlay->result_string_m.text_m; }
  QK_Point label_at() const { return overlay->result_string_m.position_m; }
};

}  // namespace distance_test
