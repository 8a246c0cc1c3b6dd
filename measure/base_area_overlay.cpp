/*
 * Turns mouse and key events into a closed polygon and later edits of it. create_state_m runs from
 * 0 (empty) over 1 (first edge) and 2 (more edges) to complete_state; until then presses add
 * vertices, and the last edge's second end follows the pointer. Afterwards a press runs
 * pick_test(), which records the part hit, pointer_drag() moves that part, and button_release()
 * moves it a last time and takes the move back if edges cross. Neighbouring edges hold copies of
 * their shared vertex, so every edit must change both.
 */
#include "measure/base_area_overlay.h"

#include <cstdlib>

#include "host/image_pipeline.h"
#include "host/qk_assert.h"
#include "measure/base_area_geometry.h"
#include "overlay/app_text.h"
#include "overlay/hit_test.h"
#include "overlay/record_keys.h"
#include "overlay/result_label.h"

namespace {

constexpr std::string_view pipe_not_accessible = "Pipe not accessible.";
constexpr int default_result_offset = 20;
// Half-size of the box around the centre handle that picks it.
constexpr int center_pick_size = 2;

}  // namespace

Base_area_overlay::Base_area_overlay(Image_view* view, Tagparse* config)
    : Interactive_overlay(view, config), result_string_m(make_result_label()) {
  visible_m = 1;
  int offset = default_result_offset;
  // A configured offset is clamped before use; without one result_offset_m keeps its initial
  // value.
  if (read_config_int(app_m, "overlay.result_offset", offset))
    result_offset_m = clamp_coordinate(offset);
}

Base_area_overlay::~Base_area_overlay() = default;

// Geometry.

bool Base_area_overlay::lines_cross(const QK_Line& a, const QK_Line& b) {
  // The leading :: selects the free function; without it the member would call itself without end.
  return ::lines_cross(a, b);
}

bool Base_area_overlay::cross_any_line(int i) const { return edge_crosses_others(edges_m, i); }

int Base_area_overlay::index_next(int i) const {
  return next_edge_index(i, static_cast<int>(edges_m.size()));
}

int Base_area_overlay::index_prev(int i) const {
  return previous_edge_index(i, static_cast<int>(edges_m.size()));
}

// With half at 0 this is the doubled centre that rotate() and flip() need; otherwise it is the
// real centre, used for the handle and for dragging.
QK_Point Base_area_overlay::get_center_point(int half) const {
  return outline_center(edges_m, half != 0);
}

QK_Point Base_area_overlay::device_center() const { return to_device(get_center_point(1)); }

QK_Line Base_area_overlay::connector() const {
  // Guards front(), which must not be called on an empty vector.
  if (edges_m.empty()) return {};
  return result_connector(edges_m.front(), result_string_m);
}

// Angles that are no multiple of 90 are ignored entirely. 450 gives five quarter turns, which
// turn_outline() reduces to one.
void Base_area_overlay::rotate(int angle) {
  if (angle % 90 != 0) return;
  // Negative multiples leave the outline as it is.
  if (angle > 0) turn_outline(edges_m, get_center_point(0), angle / 90);
  dirty();
  redraw();
}

void Base_area_overlay::flip(int direction) {
  // Direction 1 mirrors top to bottom, any other value left to right.
  mirror_outline(edges_m, get_center_point(0), direction == 1);
  dirty();
  redraw();
}

// Construction.

void Base_area_overlay::add_vertex(const QK_Point& p) {
  // The first press makes an edge with both ends at the same point, whose second end then follows
  // the pointer. Presses at A, B and C leave the edges A-B, B-C and the loose C-C.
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
    // Stops before the neighbour: with four edges, the last is tested against edges 0 and 1.
    // Writing i + 2 on the left avoids wrapping below zero for short lists.
    for (std::size_t i = 0; i + 2 < edges_m.size(); ++i)
      if (lines_cross(last, edges_m[i])) {
        // No new edge is appended, so the refused one stays loose and can be placed again; the
        // flag also keeps double_click() from closing the outline.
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
  if (create_state_m < complete_state) {
    if (us_tissue_region_test(x, y) == 0) return 0;
    // Each press is judged afresh, so an earlier refused vertex does not block closing later on.
    crossing_m = 0;
    add_vertex(to_image(x, y));
    return 1;
  }
  // pick_test() sets drag_state_m, edge_index_m and result_drag_m for the drag that may follow; a
  // press that hits nothing ends the editing.
  if (pick_test(x, y, &drag_state_m) == 0) {
    deactivate();
    return 0;
  }
  press_point_m = to_image(x, y);
  // The distance from the edge's start to the press keeps a dragged edge from jumping to the
  // pointer: a press at (12,7) on an edge starting at (10,5) gives (2,2). The centre is dragged
  // without it.
  if (drag_state_m != NOTHING && result_drag_m == 0 && drag_state_m != CENTER)
    grab_m = press_point_m - edges_m[static_cast<std::size_t>(edge_index_m)].first_m;
  return 1;
}

int Base_area_overlay::double_click(int x, int y, int button, int, unsigned int, void*) {
  if (button != 1 || picked_m == 0 || create_state_m == complete_state) return 0;
  // Three edges are the least that can close: A-B, B-C and the loose one from C. A refused double
  // click still returns 1 and leaves the outline open.
  if (edges_m.size() < 3 || crossing_m != 0 || us_tissue_region_test(x, y) == 0) return 1;
  edges_m.back().second_m = edges_m.front().first_m;
  const QK_Line& closing = edges_m.back();
  // Edge 0 and the edge before the closing one share a vertex with it and are left out; with four
  // edges only edge 1 is tested.
  for (std::size_t i = 1; i + 2 < edges_m.size(); ++i)
    if (lines_cross(closing, edges_m[i])) {
      // Without the closing edge the previous one is the last again, and its second end follows
      // the pointer until another press places it.
      edges_m.pop_back();
      return 1;
    }
  create_state_m = complete_state;
  // The release that follows ends as a drag of the last vertex, which goes
  // back to where the double click put it when that release crosses edges.
  drag_state_m = EDGE_END;
  // The edge before the closing one, whose second end is the last vertex placed.
  edge_index_m = static_cast<int>(edges_m.size()) - 2;
  press_point_m = edges_m[static_cast<std::size_t>(edge_index_m)].second_m;
  return 1;
}

int Base_area_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  if (!require_pipe("Base_area_overlay::pointer_move", pipe_not_accessible)) return 0;
  if (picked_m == 0) return 0;
  // Outside the viewport the loose end stays where it was, but the event still counts as handled.
  if ((create_state_m == 1 || create_state_m == 2) && in_viewport(x, y)) {
    edges_m.back().second_m = to_image(x, y);
    redraw();
  }
  return 1;
}

// Editing.

bool Base_area_overlay::edge_leaves_tissue(const QK_Point& delta) const {
  // Tests the two moved end points, not the points between them.
  const QK_Line& e = edges_m[static_cast<std::size_t>(edge_index_m)];
  return !in_tissue_region(e.first_m + delta) || !in_tissue_region(e.second_m + delta);
}

// Writes the vertex into both edges that share it, the picked one and its neighbour on that side;
// changing one copy alone would open the polygon.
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
  // The edge is shifted first and its new ends are then copied to the neighbours, so the outline
  // stays closed.
  edges_m[i] += delta;
  edges_m[static_cast<std::size_t>(index_prev(edge_index_m))].second_m = edges_m[i].first_m;
  edges_m[static_cast<std::size_t>(index_next(edge_index_m))].first_m = edges_m[i].second_m;
}

bool Base_area_overlay::move_dragged(int x, int y, bool& redraw_needed) {
  redraw_needed = true;
  // Tested first because a hit on the label sets result_drag_m without touching drag_state_m,
  // which may therefore hold something else.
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
      // Measured from the edge's present start, so repeated calls do not add up: with a grab of
      // (2,2), the pointer at (20,9) and the start at (10,5), the edge moves by (8,2).
      const QK_Point delta = (p - grab_m) - edges_m[static_cast<std::size_t>(edge_index_m)].first_m;
      // The edge stays put when an end would leave the region; the event counts as handled but
      // needs no repaint.
      if (edge_leaves_tissue(delta)) {
        redraw_needed = false;
        return true;
      }
      if (in_viewport(x, y)) move_edge(delta);
      return true;
    }
    case CENTER:
      if (in_viewport(x, y)) {
        // Brings the centre to the pointer by shifting all the edges by the same amount, so their
        // shape and their shared vertices are kept.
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
  // A drag with button 1 held while the outline is being built acts like a plain move of the loose
  // end.
  if (create_state_m == 1 || create_state_m == 2) return pointer_move(x, y, 0, 0, nullptr);
  if (create_state_m != complete_state || (drag_state_m == NOTHING && result_drag_m == 0)) return 0;
  moved_m = 1;
  bool redraw_needed = true;
  if (!move_dragged(x, y, redraw_needed)) return 0;
  if (redraw_needed) redraw();
  return 1;
}

// Checks just the edges the drag changed: two for a vertex, three for a whole edge. Crossings are
// allowed during the drag and taken back here, at the release.
void Base_area_overlay::undo_crossing() {
  const int i = edge_index_m;
  switch (drag_state_m) {
    case EDGE_START:
      // A vertex returns to the point recorded at the press, or by double_click() for the release
      // that follows it.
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
  if (picked_m == 0 || create_state_m != complete_state) return 0;
  if (drag_state_m == NOTHING && result_drag_m == 0) return 0;
  if (moved_m != 0 && (drag_state_m == EDGE_END || drag_state_m == WHOLE_EDGE)) update_precision();
  moved_m = 0;
  // A release outside the region does not move the part again; it stays where the last accepted
  // drag left it.
  if (us_tissue_region_test(x, y) == 0) {
    finish_change(drag_state_m);
    return 0;
  }
  bool redraw_needed = true;
  // undo_crossing() reads drag_state_m, so it has to run before the state is passed to
  // finish_change(). A label drag cannot make edges cross and skips it.
  if (move_dragged(x, y, redraw_needed) && !edges_m.empty() && result_drag_m == 0) undo_crossing();
  result_drag_m = 0;
  finish_change(drag_state_m);
  return 1;
}

int Base_area_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                                 unsigned int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(picked_m != 0, "picked_m", 0);
  if (!require_view("Base_area_overlay::key_press", "Image view not accessible.")) return 0;
  // Keys other than the deletion keys return 0 as not handled.
  return is_deletion_key(key, ascii) ? remove_self() : 0;
}

void Base_area_overlay::deactivate() { deactivate_and_relayout(drag_state_m); }

// Hit test.

int Base_area_overlay::pick_test(int x, int y, Drag_state* ds) {
  // Tries the edges, then the centre handle, then the label, and the first hit wins. A null ds
  // only asks whether something is hit, yet result_drag_m and edge_index_m are reset in that case
  // too.
  if (!require_pipe("Base_area_overlay::pick_test")) return 0;
  result_drag_m = 0;
  edge_index_m = 0;
  for (std::size_t i = 0; i < edges_m.size(); ++i) {
    int where = 0;
    if (check_line_point(edges_m[i], pipe_m, x, y, where) != 0) {
      edge_index_m = static_cast<int>(i);
      // The position code is cast directly, so the values of Drag_state must stay in step with
      // what check_line_point() reports.
      if (ds != nullptr) *ds = static_cast<Drag_state>(where);
      return 1;
    }
  }
  if (!edges_m.empty()) {
    const QK_Point c = device_center();
    // Widened before the subtraction so that extreme coordinates cannot overflow; a distance of up
    // to 2 pixels on each axis counts as a hit.
    if (std::abs(static_cast<long long>(x) - c.x_m) <= center_pick_size &&
        std::abs(static_cast<long long>(y) - c.y_m) <= center_pick_size) {
      if (ds != nullptr) *ds = CENTER;
      return 1;
    }
  }
  std::optional<int> box_bottom;
  // A valid histogram passes its own position on to the label's hit test as the bottom of the box.
  if (histogram_valid_m != 0) box_bottom = histogram_m.position().y_m;
  const Label_hit hit = hit_result_label(result_string_m, connector(), *pipe_m, output_m, x, y,
                                         result_grab_m, box_bottom);
  if (hit != Label_hit::none) {
    if (hit == Label_hit::box) press_point_m = to_image(x, y);
    // Only a real press starts a label drag; a mere query must not.
    if (ds != nullptr) result_drag_m = 1;
    return 1;
  }
  if (ds != nullptr) *ds = NOTHING;
  return 0;
}
