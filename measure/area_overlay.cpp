/*
 * Adds a plain area measurement to the region overlays: each calculation clears the cached
 * results, computes the area, then builds the label and tooltip texts from it.
 */
#include "measure/area_overlay.h"

#include "host/pipe_overlay.h"
#include "overlay/app_text.h"
#include "overlay/overlay_registry.h"

QK_REGISTER_OVERLAY("measure_area", Area_overlay)

Area_overlay::Area_overlay(Image_view* view, Tagparse* config) : Base_area_overlay(view, config) {
  title_m = localize_text(app_m, "Area");
}

void Area_overlay::calculate() const {
  reset_values();
  calculate_area();
  // Reads the areas calculate_area() has just stored; the label extent is measured afterwards
  // because it depends on this text.
  format_result(result_string_m.text_m);
  measure_label_extent();
}

void Area_overlay::internal_save_state(Pipe_overlay* record) const {
  record->put_value("type", "measure_area");
  record->put_value("man_calibrated", man_calibrated_m != 0 ? "1" : "0");
}

int Area_overlay::get_mouse_tooltip_text(CPoint point, CRect&, std::string& text) {
  return label_tooltip(point, text_descent_m, text);
}
