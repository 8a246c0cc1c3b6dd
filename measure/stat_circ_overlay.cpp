/*
 * Measures the pixels inside a circle and shows the result in a label beside it; one class serves
 * three registered types, told apart by nm_mode_m and histogram_mode_m. The circle is held in
 * image coordinates, while pointer positions arrive in device coordinates and are converted on the
 * way in. pick_test decides what a drag moves: drag_state_m stands for the circle, result_drag_m
 * for the label, and the drag and release handlers look at the label first. draw and set both end
 * in render, which has calculate refresh the text, the kept statistics and the histogram before it
 * lays out the label.
 */
#include "measure/stat_circ_overlay.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "measure/pixel_stats_image.h"
#include "measure/stat_area_texts.h"
#include "overlay/app_text.h"
#include "overlay/drawing_sink.h"
#include "overlay/handles.h"
#include "overlay/hit_test.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"
#include "overlay/result_label.h"

namespace {

// The modes are template arguments so that each instantiation is a plain function taking only view
// and config, whose address can be registered.
template <int nm, int histogram>
std::unique_ptr<QK_Overlay> make_stat_circ(Image_view* view, Tagparse* config) {
  return std::make_unique<Stat_circ_overlay>(view, config, nm, histogram);
}

// These constants exist for the calls that initialize them: the types are registered during static
// initialization.
const bool registered_stat_circ = register_overlay_type("measure_stat_circ", &make_stat_circ<0, 0>);
const bool registered_nm_stat_circ =
    register_overlay_type("measure_nm_stat_circ", &make_stat_circ<1, 0>);
const bool registered_hist_circ = register_overlay_type("measure_hist_circ", &make_stat_circ<0, 1>);

constexpr int default_result_offset = 20;
constexpr int circle_width = 2;

// Subtracts in double, so far apart coordinates cannot overflow, and caps at INT_MAX before the
// cast. The fraction is dropped: offsets of 3 and 4 give 5, offsets of 2 and 2 give 2 (from 2.83).
int truncated_distance(const QK_Point& a, const QK_Point& b) {
  const double dx = static_cast<double>(a.x_m) - b.x_m;
  const double dy = static_cast<double>(a.y_m) - b.y_m;
  return static_cast<int>(std::min(std::sqrt(dx * dx + dy * dy), static_cast<double>(INT_MAX)));
}

int saturated_sum(int a, int b) {
  return static_cast<int>(std::clamp<long long>(static_cast<long long>(a) + b, INT_MIN, INT_MAX));
}

}  // namespace

Stat_circ_overlay::Stat_circ_overlay(Image_view* view, Tagparse* config, int nm, int histogram)
    : Two_click_editing<Stat_circ_overlay>(view, config),
      result_string_m(make_result_label()),
      nm_mode_m(nm),
      histogram_mode_m(histogram) {
  visible_m = 1;
  int offset = default_result_offset;
  if (read_config_int(app_m, "overlay.result_offset", offset))
    result_offset_m = clamp_coordinate(offset);
}

Stat_circ_overlay::~Stat_circ_overlay() = default;

// Geometry.

QK_Point Stat_circ_overlay::rim_point() const {
  // The rightmost point of the circle: centre (100, 50) with radius 30 gives (130, 50). Sending
  // this point through a transform together with the centre carries the radius into the other
  // coordinate system.
  return {saturated_sum(circle_m.center_m.x_m, circle_m.x_radius_m), circle_m.center_m.y_m};
}

QK_Point Stat_circ_overlay::device_center() const { return to_device(circle_m.center_m); }

int Stat_circ_overlay::device_radius() const {
  return truncated_distance(device_center(), to_device(rim_point()));
}

QK_Line Stat_circ_overlay::connector() const {
  return {circle_m.center_m, result_string_m.position_m};
}

// Keeps both radii equal; rim_point and save_state read only the x radius and rely on that. `p` is
// in image coordinates, like the centre.
void Stat_circ_overlay::set_radius_to(const QK_Point& p) {
  circle_m.x_radius_m = circle_m.y_radius_m = truncated_distance(p, circle_m.center_m);
}

// Construction and editing: the hooks of Two_click_editing. The label,
// dragged on its own, is handled by the handlers before the steps.

void Stat_circ_overlay::place_first(int x, int y) { circle_m.center_m = to_image(x, y); }

// The press places the rim; the calculation waits for the next rendering.
void Stat_circ_overlay::place_second(int x, int y) { set_radius_to(to_image(x, y)); }

// Works in device pixels, with 64-bit sums so that centre plus radius cannot overflow. With the
// centre at (50, 50) in a 200 x 200 viewport a pointer 49 pixels away is followed, one 50 pixels
// away is not (50 - 50 is not above 0), and the last accepted radius stays.
void Stat_circ_overlay::follow_pointer(int x, int y) {
  const QK_Point c = device_center();
  const int r = truncated_distance(c, QK_Point(x, y));
  const long long cx = c.x_m;
  const long long cy = c.y_m;
  // The radius follows only while the circle lies strictly inside the viewport.
  if (cx - r > 0 && cx + r < viewport_width_m && cy - r > 0 && cy + r < viewport_height_m)
    set_radius_to(to_image(x, y));
}

// Passing drag_state_m makes this a real pick: a hit on the circle stores its drag state, a hit on
// the label sets result_drag_m instead.
int Stat_circ_overlay::grab(int x, int y) { return pick_test(x, y, &drag_state_m); }

void Stat_circ_overlay::move_dragged(int x, int y) {
  if (drag_state_m == MOVE) {
    // The pointer is held where the whole circle stays inside the viewport.
    const int r = device_radius();
    // In a viewport 200 wide with radius 30, a pointer at x = 10 is held at 30 and one at x = 190
    // at 169, which puts the rim on column 199, the last one. The sums are 64-bit and are clamped
    // back to int before to_image.
    long long px = x;
    long long py = y;
    if (px < r) px = r;
    if (px + r >= viewport_width_m) px = static_cast<long long>(viewport_width_m) - r - 1;
    if (py < r) py = r;
    if (py + r >= viewport_height_m) py = static_cast<long long>(viewport_height_m) - r - 1;
    circle_m.center_m = to_image(static_cast<int>(std::clamp<long long>(px, INT_MIN, INT_MAX)),
                                 static_cast<int>(std::clamp<long long>(py, INT_MIN, INT_MAX)));
  } else if (drag_state_m == RESIZE) {
    // Unlike follow_pointer, this lets the rim touch row or column 0. A pointer that would take
    // the circle outside leaves the radius as it was.
    const QK_Point c = device_center();
    const long long r = truncated_distance(c, QK_Point(x, y));
    if (c.x_m - r >= 0 && c.x_m + r < viewport_width_m && c.y_m - r >= 0 &&
        c.y_m + r < viewport_height_m)
      set_radius_to(to_image(x, y));
  }
}

// Uses the result_grab_m that pick_test handed to hit_result_label, so a label drag has to begin
// with a pick.
void Stat_circ_overlay::move_label(int x, int y) {
  drag_result_label(result_string_m, result_grab_m, *pipe_m, viewport(), x, y);
}

// Event handlers. Every pointer event but a move needs the pipeline first.

int Stat_circ_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  if (!require_pipe("Stat_circ_overlay::button_press")) return 0;
  QK_REQUIRE_OR_RETURN(picked_m != 0, "picked_m", 0);
  if (button != 1) return other_button_result();
  return press_step(x, y);
}

int Stat_circ_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  return move_step(x, y, [this] { return require_pipe("Stat_circ_overlay::pointer_move"); });
}

// The label takes precedence: while result_drag_m is set the circle's own drag step is not
// reached. Without bit 0 in `buttons`, or when not picked, the event is declined before the
// pipeline is even checked.
int Stat_circ_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                    void*) {
  if ((buttons & 1) == 0 || picked_m == 0) return 0;
  if (!require_pipe("Stat_circ_overlay::pointer_drag")) return 0;
  if (result_drag_m != 0 && is_complete()) {
    move_label(x, y);
    redraw();
    return 1;
  }
  return drag_step(x, y, buttons, modifiers, state);
}

int Stat_circ_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  if (!require_pipe("Stat_circ_overlay::button_release")) return 0;
  if (button != 1) return other_button_result();
  if (result_drag_m != 0 && picked_m != 0 && is_complete()) {
    // The label goes to the release position first. Clearing the flag then lets later renderings
    // calculate again, which render skips during a label drag.
    move_label(x, y);
    result_drag_m = 0;
    finish_change(drag_state_m);
    return 1;
  }
  return release_step(x, y);
}

int Stat_circ_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                                 unsigned int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(picked_m != 0, "picked_m", 0);
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  return is_deletion_key(key, ascii) ? remove_self() : 0;
}

void Stat_circ_overlay::deactivate() { deactivate_and_relayout(drag_state_m); }

// Tests the circle before the label, so the circle wins where they overlap. A null `ds` only asks
// whether something is hit: no drag of the label is started, though result_drag_m is cleared in
// either case. A label hit leaves *ds untouched; a miss sets it to NOTHING.
int Stat_circ_overlay::pick_test(int x, int y, Drag_state* ds) {
  result_drag_m = 0;
  if (!require_pipe("Stat_circ_overlay::pick_test")) return 0;
  int where = 0;
  if (check_circle_point(circle_m, pipe_m, x, y, where) != 0) {
    if (ds != nullptr) *ds = static_cast<Drag_state>(where);
    return 1;
  }
  if (output_m != nullptr) {
    // With a histogram below the text, the position render last gave it is passed on as the bottom
    // of the label's box.
    std::optional<int> box_bottom;
    if (histogram_valid_m != 0) box_bottom = histogram_m.position().y_m;
    if (hit_result_label(result_string_m, connector(), *pipe_m, output_m, x, y, result_grab_m,
                         box_bottom) != Label_hit::none) {
      if (ds != nullptr) result_drag_m = 1;
      return 1;
    }
  }
  if (ds != nullptr) *ds = NOTHING;
  return 0;
}

// Statistics.

std::string Stat_circ_overlay::statistics_text(const Pixel_stats& s) const {
  const std::string mean_deviation = mean_deviation_text(app_m, s.mean, s.deviation);
  // The histogram mode is tested first and so wins over nm_mode_m. Only the last form adds total
  // and pixel count, the count capped at INT_MAX because it is printed with %d.
  if (histogram_mode_m != 0)
    return circle_min_max_text(app_m, s.minimum, s.maximum) + mean_deviation + "\n";
  if (nm_mode_m == 0) return mean_deviation;
  return circle_min_max_text(app_m, s.minimum, s.maximum) + mean_deviation + "\n" +
         format_text("%s %-.0f\n", localize_text(app_m, "Total:").c_str(), s.total) +
         format_text("%s %d", localize_text(app_m, "Pixels:").c_str(),
                     static_cast<int>(std::min<std::int64_t>(s.count, INT_MAX)));
}

void Stat_circ_overlay::calculate(int) const {
  static constexpr std::string_view where = "Stat_circ_overlay::calculate";
  // Cleared before anything can fail, so that statistics() returns an empty optional after each
  // early return below.
  shown_statistics_m.reset();
  if (!require_pipe(where)) return;
  Pixel_grid grid;
  Rescale rescale;
  switch (cached_image_pixels(*pipe_m, grid, rescale)) {
    case Image_pixels_status::no_image:
      result_string_m.text_m.clear();
      return;
    case Image_pixels_status::not_grayscale:
      result_string_m.text_m = "Error: not grayscale image";
      return;
    case Image_pixels_status::no_storage:
      qk_log(qk_log_level::error, where, "PixelStorage not accessible.");
      return;
    case Image_pixels_status::unknown_type:
      qk_log(qk_log_level::error, where, "Unknown pixel data size\n");
      return;
    case Image_pixels_status::ok:
      break;
  }
  // Copies are transformed, so circle_m stays in image coordinates. The disc is described by
  // centre and rim, both taken to the grid, rather than by a radius that would miss the
  // transform's scale.
  QK_Point c = circle_m.center_m;
  QK_Point e = rim_point();
  pipe_m->transform_point_no_offset(c, grid.width, grid.height);
  pipe_m->transform_point_no_offset(e, grid.width, grid.height);
  // Computed once for this circle, image and rescale; kept for repaints.
  Pixel_stats stats;
  statistics_m.get(
      {Statistics_outline::disc, {QK_Line(c, e)}, grid, rescale, histogram_mode_m != 0}, stats);
  result_string_m.text_m = statistics_text(stats);
  shown_statistics_m = stats;
  if (histogram_mode_m != 0) {
    // One eighth of the viewport width, and half of that in height: 1600 gives 200 x 100.
    histogram_width_m = viewport_width_m / 8;
    histogram_height_m = histogram_width_m / 2;
    histogram_valid_m = statistics_m.make_histogram(histogram_m, stats.maximum, stats.minimum,
                                                    histogram_width_m, histogram_height_m);
  }
}

// Runs calculate anew, so the label text and the histogram are brought up to date as a side
// effect.
std::optional<Pixel_stats> Stat_circ_overlay::statistics() const {
  calculate(0);
  return shown_statistics_m;
}

// Drawing.

void Stat_circ_overlay::render(const Drawing_sink& sink) {
  const QK_Point c = device_center();
  const QK_Point rim = to_device(rim_point());
  const double dx = static_cast<double>(rim.x_m) - c.x_m;
  const double dy = static_cast<double>(rim.y_m) - c.y_m;
  // Rounds to the nearest pixel, 28.6 giving 29, where device_radius truncates to 28.
  const int radius =
      static_cast<int>(std::min(std::sqrt(dx * dx + dy * dy) + 0.5, static_cast<double>(INT_MAX)));
  const QK_Ellipse circle(c, radius, radius);
  QK_Ellipse shadow = circle;
  // One pixel right and down, and drawn before the circle so that the circle lies on top.
  shadow.center_m += QK_Point(1, 1);

  // The clip stays set until reset_clip at the end; an early return added in between would leave
  // it in place.
  sink.set_clip_rect(viewport().clip_rect());
  sink.set_color(overlay_color::shadow);
  sink.set_line_width(circle_width);
  if (sink.is_immediate()) draw_handle_shadow(sink, c);
  sink.ellipse(shadow, 0);
  sink.set_color(color_m);
  sink.ellipse(circle, 0);
  if (sink.is_immediate()) draw_handle(sink, c);

  // The statistics and their label show whenever no move or resize is under
  // way, while the radius follows the pointer too; the label is placed by
  // the first such rendering once the centre is down.
  if (drag_state_m == NOTHING && create_state_m != 0) {
    // Moving the label does not change the circle, so the text of the last calculation is kept.
    // Otherwise calculate has to come before the layout, which uses the new text.
    if (result_drag_m == 0) calculate(0);
    place_result_label(result_string_m, rim_point(), result_offset_m, *pipe_m, viewport());
    const Device_result_label label =
        device_result_label(result_string_m, connector(), *pipe_m, viewport(), output_m);
    draw_result_label(sink, label, color_m);
    if (histogram_valid_m != 0) {
      // Below the label's position by the histogram's height, two font sizes and 10 pixels: height
      // 100 and font size 12 give 134.
      const int font = result_string_m.font_m.size_m;
      histogram_m.set_position(label.label.position_m +
                               QK_Point(0, histogram_height_m + 2 * font + 10));
      if (sink.is_immediate())
        histogram_m.draw(output_m, font, color_m);
      else
        histogram_m.set(output_m, font, color_m);
    }
  }
  sink.reset_clip();
}

// Both checks come before render, which dereferences output_m and pipe_m.
void Stat_circ_overlay::draw() {
  if (!ready_to_draw()) return;
  if (!require_pipe("Stat_circ_overlay::draw")) return;
  render(Drawing_sink(*output_m, Draw_mode::immediate));
}

void Stat_circ_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  // The layout is stored before the checks, so the new viewport is known even when nothing is
  // drawn.
  store_layout(surface, x, y, width, height);
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  apply_layout_rules();
  if (!require_pipe("Stat_circ_overlay::set")) return;
  if (!shows_retained_picture() || create_state_m == 0) return;
  render(Drawing_sink(*output_m, Draw_mode::retained));
}

// Stored record.

void Stat_circ_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Stat_circ_overlay::save_state")) return;
  record->add_non_significant_tag("res");
  // save_state hands histogram_m the record only under the histogram type; otherwise nm_mode_m
  // picks between the other two.
  if (histogram_valid_m != 0 && pipe_m != nullptr) {
    record->put_value("type", "measure_hist_circ");
    histogram_m.save_state(record, pipe_m);
  } else {
    record->put_value("type", nm_mode_m != 0 ? "measure_nm_stat_circ" : "measure_stat_circ");
  }
  record->put_value("x", int_text(circle_m.center_m.x_m));
  record->put_value("y", int_text(circle_m.center_m.y_m));
  record->put_value("radius", int_text(circle_m.x_radius_m));
  record->put_value("rx", int_text(result_string_m.position_m.x_m));
  record->put_value("ry", int_text(result_string_m.position_m.y_m));
  // A circle without a text yet, such as one never rendered, is calculated here so that "res" can
  // be filled.
  if (result_string_m.text_m.empty()) calculate(0);
  record->put_value("res", result_string_m.text_m);
}

void Stat_circ_overlay::restore_state(Pipe_overlay* record) {
  static constexpr std::string_view where = "Stat_circ_overlay::restore_state";
  if (!record_to_restore(record, where)) return;
  // Only nm_mode_m is taken from the record, and a record without a type leaves it alone;
  // histogram_mode_m keeps the constructor's value.
  if (const char* type = record->get_value("type"))
    nm_mode_m = std::string_view(type) == "measure_nm_stat_circ" ? 1 : 0;
  // "radius" is read twice, once for each radius, since save_state writes a single value for both.
  const Coordinate_key keys[] = {
      {"x", &circle_m.center_m.x_m, "Centre X-coordinate is not set properly."},
      {"y", &circle_m.center_m.y_m, "Centre Y-coordinate is not set properly."},
      {"radius", &circle_m.x_radius_m, "Radius X-coordinate is not set properly."},
      {"radius", &circle_m.y_radius_m, "Radius Y-coordinate is not set properly."},
      {"rx", &result_string_m.position_m.x_m, "Result X-coordinate is not set properly."},
      {"ry", &result_string_m.position_m.y_m, "Result Y-coordinate is not set properly."},
  };
  read_coordinate_keys(*record, keys, where);
  if (pipe_m != nullptr) histogram_m.restore_state(record, pipe_m);
  // Marks the circle as fully placed: set returns early and render omits the label while
  // create_state_m is 0.
  create_state_m = complete_state;
}
