/*
 * Puts the mean and deviation into the region's label when the base class's statistics return 1,
 * and stores the overlay under its own type, marking the "res" entry, the text, as
 * non-significant.
 */
#include "measure/stat_area_overlay.h"

#include "host/pipe_overlay.h"
#include "measure/stat_area_texts.h"
#include "overlay/overlay_registry.h"

QK_REGISTER_OVERLAY("measure_stat_area", Stat_area_overlay)

Stat_area_overlay::Stat_area_overlay(Image_view* view, Tagparse* config)
    : Base_area_overlay(view, config) {}

void Stat_area_overlay::calculate() const {
  reset_values();
  // On failure the label keeps the reason the statistics left in it.
  if (calculate_statistics() == 1)
    result_string_m.text_m = mean_deviation_text(app_m, mean_m, deviation_m);
}

void Stat_area_overlay::internal_save_state(Pipe_overlay* record) const {
  record->add_non_significant_tag("res");
  record->put_value("type", "measure_stat_area");
}
