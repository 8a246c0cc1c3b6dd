// The calculations the region overlays share: the area from the spacing
// sources, the pixel statistics of the enclosed pixels, the histogram and
// the area texts.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/qk_log.h"
#include "host/um_calculate.h"
#include "measure/base_area_overlay.h"
#include "measure/distance_overlay.h"
#include "measure/pixel_stats_image.h"
#include "overlay/app_text.h"
#include "overlay/result_label.h"

namespace {

// Longest text one area is printed into.
constexpr std::size_t max_area_text = 31;

}  // namespace

// Puts the cache in a known state before a calculation. With statistics_valid_m at 0, results()
// leaves the statistics out until calculate_statistics() has succeeded again.
void Base_area_overlay::reset_values() const {
  result_string_m.text_m.clear();
  description_m.clear();
  imager_area_m = pixel_area_m = us_area_m = manual_area_m = magnified_area_m = 0.0;
  mean_m = deviation_m = total_m = min_m = max_m = 0.0;
  pixel_count_m = 0;
  statistics_valid_m = 0;
}

void Base_area_overlay::update_precision() {
  double sx = 0.0;
  double sy = 0.0;
  // Without a pipe or a pixel size the precision stays as it was, which at first is -1, the value
  // pretty_print() takes as five significant digits.
  if (pipe_m == nullptr || pipe_m->get_pixel_size(sx, sy) == 0) return;
  precision_m = std::min(Distance_overlay::decimals(sx * sy / pipe_m->get_zoom()), max_precision);
}

// Hands one area function to all the spacing sources, so each of them measures the same edges with
// its own pair of spacings. Returns 0 when the state comes back as NOT_CALIBRATED, else 1.
int Base_area_overlay::calculate_area() const {
  result_string_m.text_m.clear();
  const std::vector<QK_Line>& edges = edges_m;
  const Spacing_measurements m = measure_with_spacing_sources(
      pipe_m, [&edges](double a, double b) { return UM_calculate_area(edges, a, b); },
      Pixel_reading_rule::area);
  imager_area_m = m.imager;
  magnified_area_m = m.magnified;
  pixel_area_m = m.pixel;
  us_area_m = m.us;
  manual_area_m = m.manual;
  // Without a pipe the earlier man_calibrated_m is kept, as internal_save_state() of the area
  // overlay writes it to the record.
  if (pipe_m != nullptr) man_calibrated_m = m.man_calibrated;
  area_result_state_m = m.state;
  return area_result_state_m != NOT_CALIBRATED ? 1 : 0;
}

// Appends to the text and drops the sign of the area. With precision -1, 1234.567 becomes
// "1234.6"; with precision 2, 12.3456 becomes "12.35". At 20 decimals, six integer digits just
// fill the buffer: 6 + 1 + 20 + 4 for the unit = 31 characters.
void Base_area_overlay::pretty_print(std::string& text, double mm2) const {
  char buffer[max_area_text + 1];
  const double area = std::fabs(mm2);
  if (precision_m == -1)
    std::snprintf(buffer, sizeof buffer, "%-.5g mm\xB2", area);
  else
    std::snprintf(buffer, sizeof buffer, "%.*f mm\xB2", std::clamp(precision_m, 0, max_precision),
                  area);
  text += buffer;
}

Spacing_measurements Base_area_overlay::area_measurements() const {
  Spacing_measurements m;
  m.state = area_result_state_m;
  m.imager = imager_area_m;
  m.magnified = magnified_area_m;
  m.pixel = pixel_area_m;
  m.us = us_area_m;
  m.manual = manual_area_m;
  m.man_calibrated = man_calibrated_m;
  return m;
}

// Recalculates first, so a caller gets values for the present outline and not those of the last
// repaint.
Base_area_overlay::Results Base_area_overlay::results() const {
  calculate();
  Results r;
  r.area = area_measurements();
  if (statistics_valid_m != 0)
    r.statistics = Pixel_stats{pixel_count_m, total_m, mean_m, deviation_m, min_m, max_m};
  return r;
}

void Base_area_overlay::format_result(std::string& short_text) const {
  const Spacing_measurements m = area_measurements();
  Spacing_result_texts texts;
  auto value_text = [this](double mm2) {
    std::string text;
    pretty_print(text, mm2);
    return text;
  };
  // An unknown state leaves both the label text and the description untouched, so after
  // reset_values() they stay empty.
  if (!format_spacing_result(app_m, m, value_text, texts)) {
    qk_log(qk_log_level::error, "Base_area_overlay::format_result",
           "Area result state unknown. Aborting");
    return;
  }
  description_m = title_m + " " + localize_text(app_m, "measurement") + ":\n" + texts.first;
  if (!texts.second.empty()) description_m += "\n" + texts.second;
  short_text = texts.short_text;
}

// Returns 1 only when every step worked. The early exits leave statistics_valid_m alone, so
// reset_values() must have cleared it before; some of them put an error text in the label, others
// only log.
int Base_area_overlay::calculate_statistics() const {
  static constexpr std::string_view where = "Base_area_overlay::calculate_statistics";
  if (!require_pipe(where)) return 0;
  Pixel_grid grid;
  Rescale rescale;
  switch (cached_image_pixels(*pipe_m, grid, rescale)) {
    case Image_pixels_status::no_image:
      result_string_m.text_m.clear();
      return 0;
    case Image_pixels_status::not_grayscale:
      result_string_m.text_m = "Error: not grayscale image";
      return 0;
    case Image_pixels_status::no_storage:
      qk_log(qk_log_level::error, where, "Pixelstorage not accessible.");
      return 0;
    case Image_pixels_status::unknown_type:
      qk_log(qk_log_level::error, where, "Unknown pixel data size\n");
      return 0;
    case Image_pixels_status::ok:
      break;
  }
  pixel_count_m = 0;
  // The outline in the pixel grid of the stored image.
  std::vector<QK_Line> grid_edges = edges_m;
  // The ends are transformed in a copy, so edges_m stays in the coordinates the drawing and
  // editing code uses.
  for (QK_Line& e : grid_edges) {
    pipe_m->transform_point_no_offset(e.first_m, grid.width, grid.height);
    pipe_m->transform_point_no_offset(e.second_m, grid.width, grid.height);
  }
  // Computed once for this outline, image and rescale; kept for repaints.
  Pixel_stats stats;
  // The outline, grid, rescale and count_values_m together form the key, so a change in one of
  // them has to lead to new statistics.
  switch (statistics_m.get(
      {Statistics_outline::polygon, std::move(grid_edges), grid, rescale, count_values_m}, stats)) {
    case Statistics_status::not_enough_edges:
      result_string_m.text_m = "Error: not enough edges";
      return 0;
    case Statistics_status::odd_intersections:
      result_string_m.text_m = "Error: odd number of intersections";
      return 0;
    case Statistics_status::ok:
      break;
  }
  // The 64-bit count is capped before it is narrowed: 3000000000 pixels would be stored as
  // 2147483647 instead of overflowing the int.
  pixel_count_m = static_cast<int>(std::min<std::int64_t>(stats.count, INT32_MAX));
  total_m = stats.total;
  mean_m = stats.mean;
  deviation_m = stats.deviation;
  min_m = stats.minimum;
  max_m = stats.maximum;
  statistics_valid_m = 1;
  return 1;
}

// Needs a preceding calculate_statistics(), since it uses min_m, max_m and what statistics_m
// holds. The size follows the viewport: a width of 1024 gives a histogram 128 wide and 64 high.
void Base_area_overlay::calculate_histogram() const {
  histogram_width_m = viewport_width_m / 8;
  histogram_height_m = histogram_width_m / 2;
  histogram_valid_m =
      statistics_m.make_histogram(histogram_m, max_m, min_m, histogram_width_m, histogram_height_m);
}

void Base_area_overlay::measure_label_extent() const {
  // Without a surface the extents of the last measurement stay in place, and label_tooltip() goes
  // on using them.
  if (output_m == nullptr) {
    qk_log(qk_log_level::error, "Base_area_overlay::measure_label_extent",
           "Failed to calculate get_string_extent. No output_m.");
    return;
  }
  output_m->get_string_extent(result_string_m, text_ascent_m, text_descent_m, text_width_m);
}

// Fills the text and returns 1 only for a visible overlay with the pointer inside the label box;
// otherwise the caller's text is left unchanged.
int Base_area_overlay::label_tooltip(CPoint point, int below, std::string& text) {
  if (!require_pipe("Base_area_overlay::get_mouse_tooltip_text")) return 0;
  if (visible_m == 0) return 0;
  if (!label_tooltip_contains(result_string_m, *pipe_m, text_width_m, text_ascent_m, below, point))
    return 0;
  text = description_m;
  return 1;
}
