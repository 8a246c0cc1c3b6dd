/*
 * Labels an area with its statistics, total, pixel count and size. Statistics and area are
 * calculated separately, and the text leaves out whichever part yields no result. The extent is
 * measured only once the whole text is known, and the tooltip test reuses it together with the
 * line count.
 */
#include "measure/nm_stat_area_overlay.h"

#include <algorithm>

#include "host/pipe_overlay.h"
#include "measure/stat_area_texts.h"
#include "overlay/app_text.h"
#include "overlay/overlay_registry.h"

QK_REGISTER_OVERLAY("measure_nm_stat_area", NM_Stat_area_overlay)

NM_Stat_area_overlay::NM_Stat_area_overlay(Image_view* view, Tagparse* config)
    : Base_area_overlay(view, config) {
  title_m = localize_text(app_m, "NM Statistics area");
}

void NM_Stat_area_overlay::calculate() const {
  reset_values();
  const int area = calculate_area();
  const int stats = calculate_statistics();
  std::string text;
  if (stats == 1) {
    text += region_min_max_text(app_m, min_m, max_m);
    text += mean_deviation_text(app_m, mean_m, deviation_m) + "\n";
    text += format_text("%s %-.0f\n", localize_text(app_m, "Total:").c_str(), total_m);
    text += format_text("%s %d\n", localize_text(app_m, "Pixels:").c_str(), pixel_count_m);
  }
  if (area == 0) {
    // A statistics failure message gives way to the (empty) text.
    result_string_m.text_m = text;
    line_count_m = text_width_m = text_ascent_m = text_descent_m = 0;
    return;
  }
  text += localize_text(app_m, "Area:");
  std::string short_text;
  format_result(short_text);
  result_string_m.text_m = text + " " + short_text;
  // Counts line breaks, not lines: a label of one line gives 0.
  line_count_m = static_cast<int>(
      std::count(result_string_m.text_m.begin(), result_string_m.text_m.end(), '\n'));
  measure_label_extent();
}

void NM_Stat_area_overlay::internal_save_state(Pipe_overlay* record) const {
  record->put_value("type", "measure_nm_stat_area");
}

int NM_Stat_area_overlay::get_mouse_tooltip_text(CPoint point, CRect&, std::string& text) {
  // The box covers every line of the label.
  const long long below =
      static_cast<long long>(text_ascent_m + text_descent_m) * line_count_m + text_descent_m;
  // With ascent 12, descent 3 and 4 line breaks the box reaches 15 * 4 + 3 = 63 below. The cap at
  // 2^30 keeps the conversion to int within range.
  return label_tooltip(point, static_cast<int>(std::min<long long>(below, 1 << 30)), text);
}
