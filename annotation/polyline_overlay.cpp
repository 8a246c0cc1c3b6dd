/*
 * Lets the user draw, edit, show and store a chain of line segments. Presses of button 1 append
 * segments in image pixels until a double click completes the chain; later presses select a
 * segment or end through pick_test, whose results in segment_index_m and drag_state_m then steer
 * move_dragged. Pointer positions are turned into image pixels on the way in, and segments into
 * device pixels for drawing. The chain is stored as its "nodes" text, and restoring rebuilds both
 * the segments and their bounding box from it.
 */
#include "annotation/polyline_overlay.h"

#include <algorithm>
#include <utility>

#include "annotation/polyline_nodes.h"
#include "host/pipe_overlay.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "overlay/handles.h"
#include "overlay/hit_test.h"
#include "overlay/line_parts.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_frame.h"
#include "overlay/shadowed_figure.h"

QK_REGISTER_OVERLAY("annotation_polyline", Polyline_overlay)

namespace {
constexpr int line_width = 2;
}  // namespace

Polyline_overlay::Polyline_overlay(Image_view* view, Tagparse* config)
    : Two_click_editing<Polyline_overlay>(view, config) {
  visible_m = 1;
}

Polyline_overlay::Polyline_overlay(Image_view* view, std::vector<QK_Line> segments)
    : Two_click_editing<Polyline_overlay>(view, nullptr),
      create_state_m(complete_state),
      fixed_m(1) {
  // Appending one by one, instead of moving the vector in, lets bound_m grow with each segment.
  for (const QK_Line& segment : segments) append_segment(segment);
}

CRect Polyline_overlay::get_hit_rect() const { return hit_rect_m; }

int Polyline_overlay::index_next(int i) const {
  return i < static_cast<int>(segments_m.size()) - 1 ? i + 1 : -1;
}

int Polyline_overlay::index_prev(int i) const { return i >= 1 ? i - 1 : -1; }

// Must run before the segment is pushed: an empty segments_m means that the box is replaced, not
// merged. A first segment (5, 9)-(2, 3) gives {2, 3, 5, 9}; a following (2, 3)-(8, 4) widens that
// to {2, 3, 8, 9}.
void Polyline_overlay::update_bound_rect(QK_Line segment) {
  const auto [left, right] = std::minmax(segment.first_m.x_m, segment.second_m.x_m);
  const auto [top, bottom] = std::minmax(segment.first_m.y_m, segment.second_m.y_m);
  if (segments_m.empty()) {
    bound_m = {left, top, right, bottom};
    return;
  }
  bound_m = {std::min(bound_m.left, left), std::min(bound_m.top, top),
             std::max(bound_m.right, right), std::max(bound_m.bottom, bottom)};
}

void Polyline_overlay::append_segment(const QK_Line& segment) {
  update_bound_rect(segment);
  segments_m.push_back(segment);
}

void Polyline_overlay::update_hit_rect() {
  const QK_Point top_left = to_device(QK_Point(bound_m.left, bound_m.top));
  const QK_Point bottom_right = to_device(QK_Point(bound_m.right, bound_m.bottom));
  hit_rect_m = CRect(top_left.x_m, top_left.y_m, bottom_right.x_m, bottom_right.y_m);
}

// Hit test: the segments in order; a vertex shared by two segments selects
// the first of them.

int Polyline_overlay::pick_test(int x, int y) { return pick_test(x, y, nullptr); }

// A hit records the segment in segment_index_m even when ds is null. A miss leaves that index at
// its old value, so callers must go by the return value or by NOTHING in *ds. The cast relies on
// Drag_state having the same numbers as the hit test's `where`.
int Polyline_overlay::pick_test(int x, int y, Drag_state* ds) {
  if (fixed_m != 0) return 0;
  for (std::size_t i = 0; i < segments_m.size(); ++i) {
    int where = 0;
    if (check_line_point(segments_m[i], pipe_m, x, y, where) == 0) continue;
    segment_index_m = static_cast<int>(i);
    if (ds != nullptr) *ds = static_cast<Drag_state>(where);
    return 1;
  }
  if (ds != nullptr) *ds = NOTHING;
  return 0;
}

void Polyline_overlay::deactivate() {
  QK_PRECONDITION(im_view_m != nullptr, "im_view_m");
  deactivate_and_relayout(drag_state_m);
}

// Editing: the hooks of Two_click_editing's move, drag and release steps.

void Polyline_overlay::follow_pointer(int x, int y) {
  // Only the free end of the last segment moves; while the pointer is outside the viewport it
  // stays at its last place.
  if (!segments_m.empty() && in_viewport(x, y)) segments_m.back().second_m = to_image(x, y);
}

int Polyline_overlay::grab(int x, int y) {
  if (pick_test(x, y, &drag_state_m) == 0) return 0;
  // For a whole segment the pointer's offset from the first end is kept, so that the segment need
  // not jump to the pointer: taken at (12, 15) with the first end at (10, 10), grab_m is (2, 5).
  // pick_test has just set both the drag state and the index read here.
  if (drag_state_m == WHOLE_SEGMENT) grab_m = to_image(x, y) - segments_m[segment_index_m].first_m;
  return 1;
}

void Polyline_overlay::move_dragged(int x, int y) {
  const int i = segment_index_m;
  if (!in_viewport(x, y) || i < 0 || i >= static_cast<int>(segments_m.size())) return;
  QK_Line& segment = segments_m[i];
  const QK_Point moved =
      move_line_part(segment, line_part_of(drag_state_m), to_image(x, y), grab_m);
  // The adjoining ends of the neighbours follow.
  const int prev = index_prev(i);
  const int next = index_next(i);
  // A dragged end is copied into the neighbour, which keeps the two ends at a shared vertex equal.
  // At either end of the chain the index is -1 and nothing follows.
  if (drag_state_m == FIRST_END && prev != -1) segments_m[prev].second_m = segment.first_m;
  if (drag_state_m == SECOND_END && next != -1) segments_m[next].first_m = segment.second_m;
  // With segments A-B, B-C and C-D, moving B-C by (3, 0) also moves B in the first and C in the
  // last by (3, 0), while A and D stay.
  if (drag_state_m == WHOLE_SEGMENT) {
    if (prev != -1) segments_m[prev].second_m += moved;
    if (next != -1) segments_m[next].first_m += moved;
  }
}

// Event handlers. A fixed polyline takes none of them.

int Polyline_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                                unsigned int, unsigned int, void*) {
  if (fixed_m != 0) return 0;
  QK_PRECONDITION(picked_m != 0, "picked_m");
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  return is_deletion_key(key, ascii) ? remove_self() : 0;
}

// Serves two phases: until the chain is complete a press adds a vertex, afterwards it starts a
// drag.
int Polyline_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  if (fixed_m != 0) return 0;
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (button != 1) return other_button_result();
  if (!require_pipe("Polyline_overlay::button_press")) return 0;
  const QK_Point p = to_image(x, y);
  if (create_state_m == 0 || is_under_construction()) {
    // Each click fixes a vertex and starts the next rubber-band segment.
    if (create_state_m != 0) segments_m.back().second_m = p;
    // Both ends start at p, so the new segment joins the one before it and follow_pointer can pull
    // its second end away. Clicks at A and then B leave A-B and B-B.
    append_segment(QK_Line(p, p));
    // 1 after the first click, 2 after each further one.
    create_state_m = create_state_m == 0 ? 1 : 2;
    return 1;
  }
  // Runs once, on the first press after completion. It must precede grab_step, or the hit test
  // could select the segment that is about to go.
  if (trailing_removed_m == 0) {
    if (!segments_m.empty()) segments_m.pop_back();
    trailing_removed_m = 1;
  }
  return grab_step(x, y);
}

int Polyline_overlay::double_click(int, int, int button, int, unsigned int, void*) {
  // The press of the double click's first click appended a degenerate
  // segment; the next press removes it.
  if (picked_m == 0 || button != 1 || is_complete()) return 0;
  drag_state_m = NOTHING;
  // Until the next press the trailing segment is still in segments_m and is saved with the rest.
  // If its ends are equal, parse_polyline_nodes drops the repeated point, so it does not come back
  // on restore.
  create_state_m = complete_state;
  // The finished chain is what is stored now; no release ends a drag here.
  dirty();
  return 1;
}

int Polyline_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  if (fixed_m != 0) return 0;
  if (button != 1) return other_button_result();
  if (!require_pipe("Polyline_overlay::button_release")) return 0;
  return release_step(x, y);
}

int Polyline_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                   void*) {
  return drag_step_with_pipe("Polyline_overlay::pointer_drag", x, y, buttons, modifiers, state);
}

int Polyline_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  if (picked_m == 0) return 0;
  if (!require_pipe("Polyline_overlay::pointer_move")) return 0;
  return move_step(x, y);
}

// Drawing: each segment with its shadow; while active also the handle of
// each segment's first end and of the chain's last end.

void Polyline_overlay::render(Draw_mode mode) {
  const Drawing_sink sink(*output_m, mode);
  auto end_handle = [&](const QK_Point& p) {
    draw_handle_shadow(sink, p);
    sink.set_color(color_m);
    draw_handle(sink, p);
  };
  sink.set_clip_rect(viewport().clip_rect());
  // The shadow colour is set anew in each round because drawing the previous segment may have left
  // another one. Handles belong to the immediate picture only.
  for (std::size_t i = 0; i < segments_m.size(); ++i) {
    const Figure_part segment[] = {Figure_part(to_device(segments_m[i]))};
    const QK_Line& device = std::get<QK_Line>(segment[0].shape);
    sink.set_color(overlay_color::shadow);
    sink.set_line_width(line_width);
    if (sink.is_immediate()) {
      draw_handle_shadow(sink, device.first_m);
      if (i + 1 == segments_m.size()) {
        end_handle(device.second_m);
        // end_handle leaves color_m set; this gives the last segment the same starting colour as
        // the others.
        sink.set_color(overlay_color::shadow);
      }
    }
    draw_shadowed_figure(sink, segment, color_m);
    if (sink.is_immediate()) draw_handle(sink, device.first_m);
  }
  // The end following the pointer is drawn on top of everything.
  if (sink.is_immediate() && !is_complete() && !segments_m.empty()) {
    sink.set_color(overlay_color::shadow);
    sink.set_line_width(line_width);
    sink.set_line_style(0);
    end_handle(to_device(segments_m.back().second_m));
  }
  sink.reset_clip();
}

void Polyline_overlay::draw() {
  if (!require_pipe("Polyline_overlay::draw")) return;
  if (!ready_to_draw()) return;
  render(Draw_mode::immediate);
  // While the chain is still being built, hit_rect_m keeps its previous value.
  if (is_complete()) update_hit_rect();
}

void Polyline_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  if (im_view_m != nullptr) apply_visibility_rule();
  if (!shows_retained_picture()) return;
  if (!require_pipe("Polyline_overlay::set")) return;
  render(Draw_mode::retained);
  update_hit_rect();
}

// Stored record.

void Polyline_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Polyline_overlay::save_state")) return;
  record->put_value("type", "annotation_polyline");
  record->put_value("nodes",
                    refused_nodes_m.empty() ? format_polyline_nodes(segments_m) : refused_nodes_m);
}

void Polyline_overlay::restore_state(Pipe_overlay* record) {
  if (!record_to_restore(record, "Polyline_overlay::restore_state")) return;
  segments_m.clear();
  // Appending to an empty chain would replace the box anyway; the reset matters when the record
  // yields no segments, as the old box would otherwise survive.
  bound_m = Bound_box{};
  refused_nodes_m.clear();
  if (const char* nodes = record->get_value("nodes")) {
    std::vector<QK_Line> segments;
    if (parse_polyline_nodes(nodes, segments)) {
      for (const QK_Line& segment : segments) append_segment(segment);
    } else {
      refused_nodes_m = nodes;
      qk_logf(qk_log_level::warning, "Polyline_overlay::restore_state",
              "Polyline not restored: more than %zu vertices.", max_polyline_vertices);
    }
  }
  // A restored chain has no leftover from a double click, so the first press must not remove its
  // last real segment.
  trailing_removed_m = 1;
  create_state_m = complete_state;  // complete, and empty without "nodes"
}
