#include "measure/base_area_overlay.h"

#include <algorithm>
#include <cstdlib>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "measure/base_area_geometry.h"
#include "overlay/app_text.h"
#include "overlay/drawing_sink.h"
#include "overlay/handles.h"
#include "overlay/hit_test.h"
#include "overlay/record_keys.h"
#include "overlay/result_label.h"
#include "overlay/shadowed_line.h"
#include "overlay/shadowed_text.h"

namespace {

constexpr std::string_view pipe_not_accessible = "Pipe not accessible.";
constexpr int default_result_offset = 20;
// Half-size of the box around the centre handle that picks it.
constexpr int center_pick_size = 2;
// Line widths and styles of the outline's parts.
constexpr int edge_width = 2;
constexpr int preview_style = 2;
constexpr int connector_style = 1;

bool inside(const QK_Rectangle& region, const QK_Point& p) {
  const auto [x_lo, x_hi] = std::minmax(region.ul_m.x_m, region.lr_m.x_m);
  const auto [y_lo, y_hi] = std::minmax(region.ul_m.y_m, region.lr_m.y_m);
  return p.x_m >= x_lo && p.x_m <= x_hi && p.y_m >= y_lo && p.y_m <= y_hi;
}

}  // namespace

Base_area_overlay::Base_area_overlay(Image_view* view, Tagparse* config)
    : Interactive_overlay(view, config), result_string_m(make_result_label()) {
  visible_m = 1;
  int offset = default_result_offset;
  if (read_config_int(app_m, "overlay.result_offset", offset))
    result_offset_m = clamp_coordinate(offset);
}

Base_area_overlay::~Base_area_overlay() = default;

// Geometry.

bool Base_area_overlay::lines_cross(const QK_Line& a, const QK_Line& b) {
  return ::lines_cross(a, b);
}

bool Base_area_overlay::cross_any_line(int i) const { return edge_crosses_others(edges_m, i); }

int Base_area_overlay::index_next(int i) const {
  return next_edge_index(i, static_cast<int>(edges_m.size()));
}

int Base_area_overlay::index_prev(int i) const {
  return previous_edge_index(i, static_cast<int>(edges_m.size()));
}

QK_Point Base_area_overlay::get_center_point(int half) const {
  return outline_center(edges_m, half != 0);
}

QK_Point Base_area_overlay::device_center() const { return to_device(get_center_point(1)); }

QK_Line Base_area_overlay::connector() const {
  if (edges_m.empty()) return {};
  return result_connector(edges_m.front(), result_string_m);
}

void Base_area_overlay::rotate(int angle) {
  if (angle % 90 != 0) return;
  // Negative multiples leave the outline as it is.
  if (angle > 0) turn_outline(edges_m, get_center_point(0), angle / 90);
  dirty();
  redraw();
}

void Base_area_overlay::flip(int direction) {
  mirror_outline(edges_m, get_center_point(0), direction == 1);
  dirty();
  redraw();
}

// Construction.

void Base_area_overlay::add_vertex(const QK_Point& p) {
  if (create_state_m == 0) {
    edges_m.assign(1, QK_Line(p, p));
    update_precision();
    create_state_m = 1;
    return;
  }
  edges_m.back().second_m = p;
  if (create_state_m == 2) {
    // The new edge may not cross an earlier one (its neighbour shares a vertex).
    const QK_Line& last = edges_m.back();
    for (std::size_t i = 0; i + 2 < edges_m.size(); ++i)
      if (lines_cross(last, edges_m[i])) {
        crossing_m = 1;
        return;
      }
  }
  edges_m.emplace_back(p, p);
  create_state_m = 2;
}

int Base_area_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  if (!require_pipe("Base_area_overlay::button_press", pipe_not_accessible)) return 0;
  QK_REQUIRE_OR_RETURN(picked_m != 0, "picked_m", 0);
  if (button != 1) return other_button_result();
  if (create_state_m < closed_state) {
    if (us_tissue_region_test(x, y) == 0) return 0;
    crossing_m = 0;
    add_vertex(to_image(x, y));
    return 1;
  }
  if (pick_test(x, y, &drag_state_m) == 0) {
    deactivate();
    return 0;
  }
  press_point_m = to_image(x, y);
  if (drag_state_m != NOTHING && result_drag_m == 0 && drag_state_m != CENTER)
    grab_m = press_point_m - edges_m[static_cast<std::size_t>(edge_index_m)].first_m;
  return 1;
}

int Base_area_overlay::double_click(int x, int y, int button, int, unsigned int, void*) {
  if (button != 1 || picked_m == 0 || create_state_m == closed_state) return 0;
  if (edges_m.size() < 3 || crossing_m != 0 || us_tissue_region_test(x, y) == 0) return 1;
  edges_m.back().second_m = edges_m.front().first_m;
  const QK_Line& closing = edges_m.back();
  for (std::size_t i = 1; i + 2 < edges_m.size(); ++i)
    if (lines_cross(closing, edges_m[i])) {
      edges_m.pop_back();
      return 1;
    }
  create_state_m = closed_state;
  // The release that follows ends as a drag of the last vertex.
  drag_state_m = EDGE_END;
  edge_index_m = static_cast<int>(edges_m.size()) - 2;
  return 1;
}

int Base_area_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  if (!require_pipe("Base_area_overlay::pointer_move", pipe_not_accessible)) return 0;
  if (picked_m == 0) return 0;
  if ((create_state_m == 1 || create_state_m == 2) && in_viewport(x, y)) {
    edges_m.back().second_m = to_image(x, y);
    redraw();
  }
  return 1;
}

// Editing.

bool Base_area_overlay::edge_leaves_tissue(const QK_Point& delta) const {
  QK_Rectangle region;
  if (pipe_m->get_tissue_region(region) != 1) return false;
  const QK_Line& e = edges_m[static_cast<std::size_t>(edge_index_m)];
  return !inside(region, e.first_m + delta) || !inside(region, e.second_m + delta);
}

void Base_area_overlay::move_vertex(const QK_Point& p) {
  const auto i = static_cast<std::size_t>(edge_index_m);
  if (drag_state_m == EDGE_START) {
    edges_m[i].first_m = p;
    edges_m[static_cast<std::size_t>(index_prev(edge_index_m))].second_m = p;
  } else {
    edges_m[i].second_m = p;
    edges_m[static_cast<std::size_t>(index_next(edge_index_m))].first_m = p;
  }
}

void Base_area_overlay::move_edge(const QK_Point& delta) {
  const auto i = static_cast<std::size_t>(edge_index_m);
  edges_m[i] += delta;
  edges_m[static_cast<std::size_t>(index_prev(edge_index_m))].second_m = edges_m[i].first_m;
  edges_m[static_cast<std::size_t>(index_next(edge_index_m))].first_m = edges_m[i].second_m;
}

bool Base_area_overlay::move_dragged(int x, int y, bool& redraw_needed) {
  redraw_needed = true;
  if (result_drag_m != 0) {
    drag_result_label(result_string_m, result_grab_m, *pipe_m, viewport(), x, y);
    return true;
  }
  if (edges_m.empty()) return true;
  const QK_Point p = to_image(x, y);
  switch (drag_state_m) {
    case EDGE_START:
    case EDGE_END:
      if (us_tissue_region_test(x, y) == 0) return false;
      if (in_viewport(x, y)) move_vertex(p);
      return true;
    case WHOLE_EDGE: {
      const QK_Point delta = (p - grab_m) - edges_m[static_cast<std::size_t>(edge_index_m)].first_m;
      if (edge_leaves_tissue(delta)) {
        redraw_needed = false;
        return true;
      }
      if (in_viewport(x, y)) move_edge(delta);
      return true;
    }
    case CENTER:
      if (in_viewport(x, y)) {
        const QK_Point delta = p - get_center_point(1);
        for (QK_Line& e : edges_m) e += delta;
      }
      return true;
    default:
      return true;
  }
}

int Base_area_overlay::pointer_drag(int x, int y, int buttons, int, unsigned int, void*) {
  if (!require_pipe("Base_area_overlay::pointer_drag", pipe_not_accessible)) return 0;
  if ((buttons & 1) == 0 || picked_m == 0) return 0;
  if (create_state_m == 1 || create_state_m == 2) return pointer_move(x, y, 0, 0, nullptr);
  if (create_state_m != closed_state || (drag_state_m == NOTHING && result_drag_m == 0)) return 0;
  moved_m = 1;
  bool redraw_needed = true;
  if (!move_dragged(x, y, redraw_needed)) return 0;
  if (redraw_needed) redraw();
  return 1;
}

void Base_area_overlay::undo_crossing() {
  const int i = edge_index_m;
  switch (drag_state_m) {
    case EDGE_START:
      if (cross_any_line(i) || cross_any_line(index_prev(i))) move_vertex(press_point_m);
      break;
    case EDGE_END:
      if (cross_any_line(i) || cross_any_line(index_next(i))) move_vertex(press_point_m);
      break;
    case WHOLE_EDGE:
      // Back to where the press found it (its start was press - grab).
      if (cross_any_line(i) || cross_any_line(index_next(i)) || cross_any_line(index_prev(i)))
        move_edge((press_point_m - grab_m) - edges_m[static_cast<std::size_t>(i)].first_m);
      break;
    default:
      break;
  }
}

int Base_area_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  if (!require_pipe("Base_area_overlay::button_release", pipe_not_accessible)) return 0;
  if (button != 1) return other_button_result();
  if (picked_m == 0 || create_state_m != closed_state) return 0;
  if (drag_state_m == NOTHING && result_drag_m == 0) return 0;
  if (moved_m != 0 && (drag_state_m == EDGE_END || drag_state_m == WHOLE_EDGE)) update_precision();
  moved_m = 0;
  if (us_tissue_region_test(x, y) == 0) {
    finish_change(drag_state_m);
    return 0;
  }
  bool redraw_needed = true;
  if (move_dragged(x, y, redraw_needed) && !edges_m.empty() && result_drag_m == 0) undo_crossing();
  result_drag_m = 0;
  finish_change(drag_state_m);
  return 1;
}

int Base_area_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                                 unsigned int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(picked_m != 0, "picked_m", 0);
  if (!require_view("Base_area_overlay::key_press", "Image view not accessible.")) return 0;
  return is_deletion_key(key, ascii) ? remove_self() : 0;
}

void Base_area_overlay::deactivate() { deactivate_and_relayout(drag_state_m); }

// Hit test.

int Base_area_overlay::pick_test(int x, int y, Drag_state* ds) {
  if (!require_pipe("Base_area_overlay::pick_test")) return 0;
  result_drag_m = 0;
  edge_index_m = 0;
  for (std::size_t i = 0; i < edges_m.size(); ++i) {
    int where = 0;
    if (check_line_point(edges_m[i], pipe_m, x, y, where) != 0) {
      edge_index_m = static_cast<int>(i);
      if (ds != nullptr) *ds = static_cast<Drag_state>(where);
      return 1;
    }
  }
  if (!edges_m.empty()) {
    const QK_Point c = device_center();
    if (std::abs(static_cast<long long>(x) - c.x_m) <= center_pick_size &&
        std::abs(static_cast<long long>(y) - c.y_m) <= center_pick_size) {
      if (ds != nullptr) *ds = CENTER;
      return 1;
    }
  }
  std::optional<int> box_bottom;
  if (histogram_valid_m != 0) box_bottom = histogram_m.position().y_m;
  const Label_hit hit = hit_result_label(result_string_m, connector(), *pipe_m, output_m, x, y,
                                         result_grab_m, box_bottom);
  if (hit != Label_hit::none) {
    if (hit == Label_hit::box) press_point_m = to_image(x, y);
    if (ds != nullptr) result_drag_m = 1;
    return 1;
  }
  if (ds != nullptr) *ds = NOTHING;
  return 0;
}

// Drawing.

void Base_area_overlay::place_label() {
  if (edges_m.empty()) return;
  place_result_label(result_string_m, edges_m.front().first_m, result_offset_m, *pipe_m,
                     viewport());
}

void Base_area_overlay::place_histogram() {
  const QK_Point p = to_device(result_string_m.position_m);
  histogram_m.set_position(
      {p.x_m, p.y_m + histogram_height_m + 2 * result_string_m.font_m.size_m + 10});
}

void Base_area_overlay::put_result(QK_String label, int immediate) {
  const Drawing_sink sink(*output_m, immediate != 0 ? Draw_mode::immediate : Draw_mode::retained);
  sink.set_color(overlay_color::shadow);
  result_string_m.font_m.size_m = result_label_font_size(viewport(), output_m);
  label.font_m.size_m = result_string_m.font_m.size_m;
  sink.text(shadow_text(label), 0);
  sink.set_line_style(0);
  sink.set_color(color_m);
  sink.text(label, 0);
}

void Base_area_overlay::render_outline(const Drawing_sink& sink, bool immediate) const {
  for (const QK_Line& e : edges_m) {
    const QK_Line d = to_device(e);
    sink.set_color(overlay_color::shadow);
    sink.set_line_width(edge_width);
    if (immediate) draw_handle_shadow(sink, d.first_m);
    sink.line(shadow_line(d));
    sink.set_color(color_m);
    sink.line(d);
    if (immediate) draw_handle(sink, d.first_m);
  }
}

void Base_area_overlay::render_result(const Drawing_sink& sink, bool immediate) {
  place_label();
  sink.set_line_width(1);
  sink.set_line_style(connector_style);
  draw_shadowed_line(sink, to_device(connector()), color_m);
  sink.set_line_style(0);
  QK_String label = result_string_m;
  label.position_m = to_device(result_string_m.position_m);
  result_string_m.font_m.size_m = result_label_font_size(viewport(), output_m);
  if (!immediate && histogram_valid_m != 0) {
    place_histogram();
    histogram_m.set(output_m, result_string_m.font_m.size_m, color_m);
  }
  put_result(label, immediate ? 1 : 0);
  if (immediate && histogram_valid_m != 0) {
    place_histogram();
    histogram_m.draw(output_m, result_string_m.font_m.size_m, color_m);
  }
}

void Base_area_overlay::draw() {
  if (!ready_to_draw()) return;
  if (pipe_m == nullptr) {
    if (picked_m != 0) deactivate();
    return;
  }
  const Drawing_sink sink(*output_m, Draw_mode::immediate);
  sink.set_clip_rect(viewport().clip_rect());
  render_outline(sink, true);
  if (!edges_m.empty()) draw_shadowed_handle(sink, device_center(), color_m);
  if (create_state_m == 2) {
    sink.set_line_width(1);
    sink.set_line_style(preview_style);
    draw_shadowed_line(sink, to_device(QK_Line(edges_m.back().second_m, edges_m.front().first_m)),
                       color_m);
  }
  if (create_state_m != closed_state) {
    if (!edges_m.empty()) {
      sink.set_line_width(edge_width);
      sink.set_line_style(0);
      draw_shadowed_handle(sink, to_device(edges_m.back().second_m), color_m);
    }
    sink.reset_clip();
    return;
  }
  if (drag_state_m == NOTHING) {
    if (result_drag_m == 0) calculate();
    render_result(sink, true);
  }
  sink.reset_clip();
}

void Base_area_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  apply_layout_rules();
  if (!shows_retained_picture() || pipe_m == nullptr) return;
  const Drawing_sink sink(*output_m, Draw_mode::retained);
  sink.set_clip_rect(viewport().clip_rect());
  if (create_state_m == closed_state) calculate();
  render_outline(sink, false);
  if (create_state_m == closed_state) render_result(sink, false);
  sink.reset_clip();
}

// Stored record.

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
