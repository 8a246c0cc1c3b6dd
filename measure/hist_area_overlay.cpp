/*
 * Extends the shared area calculation with a histogram: old values are reset, statistics are
 * computed, and their result decides whether a histogram and a text follow.
 */
#include "measure/hist_area_overlay.h"

#include "host/pipe_overlay.h"
#include "measure/stat_area_texts.h"
#include "overlay/overlay_registry.h"

QK_REGISTER_OVERLAY("measure_hist_area", Hist_area_overlay)

Hist_area_overlay::Hist_area_overlay(Image_view* view, Tagparse* config)
    : Base_area_overlay(view, config) {
  count_values_m = true;
}

void Hist_area_overlay::calculate() const {
  reset_values();
  const int stats = calculate_statistics();
  // Any nonzero result builds the histogram, while the text is written only for exactly 1.
  if (stats != 0) calculate_histogram();
  if (stats == 1)
    result_string_m.text_m =
        region_min_max_text(app_m, min_m, max_m) + mean_deviation_text(app_m, mean_m, deviation_m);
}

void Hist_area_overlay::internal_save_state(Pipe_overlay* record) const {
  record->put_value("type", "measure_hist_area");
}
