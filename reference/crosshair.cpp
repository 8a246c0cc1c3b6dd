/*
 * Draws a crosshair, a circle with four ticks, over an image view and lets the user drag it. Its
 * place is kept twice: view_point_m in window pixels for drawing and hit tests, and position_m as
 * an image index with a point in that image. set_view_point derives the second from the first,
 * set_position goes the other way, and handle_iv_update chooses between them after the view has
 * changed. A pick has to come before button_press, which notes the grab offset that dragging and
 * release then use.
 */
#include "reference/crosshair.h"

#include <array>
#include <cmath>

#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/main_window.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "host/view_kinds.h"
#include "info/fontsize.h"
#include "overlay/handles.h"
#include "overlay/hit_test.h"

namespace {

constexpr const char* no_view = "No image view available";
// Without a view there is no window to centre in.
const QK_Point start_without_view(50, 50);
constexpr double outer_factor = 1.6;
constexpr double inner_factor = 0.6;

// Up, down, left, right; each from its outer to its inner end.
std::array<QK_Line, 4> ticks(QK_Point c, int outer, int inner) {
  const int x = c.x_m;
  const int y = c.y_m;
  return {QK_Line(x, y - outer, x, y - inner), QK_Line(x, y + outer, x, y + inner),
          QK_Line(x - outer, y, x - inner, y), QK_Line(x + outer, y, x + inner, y)};
}

// Expects a point relative to the pane, before the viewport origin is added. The far edges are
// outside: a width of 100 accepts 0 to 99.
bool inside_viewport(const Image_pipeline& pipe, const QK_Point& q) {
  const int width = pipe.get_view_width();
  const int height = pipe.get_view_height();
  return q.x_m >= 0 && q.y_m >= 0 && q.x_m < width && q.y_m < height;
}

QK_Point viewport_origin(const Image_pipeline& pipe) {
  QK_Point origin;
  pipe.get_viewport_origin(origin.x_m, origin.y_m);
  return origin;
}

}  // namespace

Crosshair_overlay::Crosshair_overlay(Image_view* view) : QK_Overlay(view, nullptr) {
  QK_Point start = start_without_view;
  if (view != nullptr) {
    const auto* nt_view = dynamic_cast<const NT_Image_view*>(view);
    QK_PRECONDITION(nt_view != nullptr, "NT_Image_view");
    if (nt_view != nullptr && nt_view->get_window() != nullptr) {
      CRect client;
      nt_view->get_window()->get_client_rect(client);
      // Starts in the middle of the window's client area, whichever image lies there.
      start = QK_Point(client.right / 2, client.bottom / 2);
    }
    tile_rows_m = view->get_tile_rows();
    tile_columns_m = view->get_tile_columns();
  }
  // Without a view set_view_point only logs; the centre still starts there.
  view_point_m = start;
  set_view_point(start);
}

Crosshair_overlay::~Crosshair_overlay() = default;

void Crosshair_overlay::set_view_point(QK_Point p) {
  if (im_view_m == nullptr) {
    qk_log(qk_log_level::error, "Crosshair_overlay::set_view_point", no_view);
    return;
  }
  const int index = im_view_m->get_image_index_at(p.x_m, p.y_m);
  const Image_pipeline* pipe = index >= 0 ? im_view_m->get_displayed_pipe(index) : nullptr;
  // Stored even when negative, which marks that there is no position; find_position_if_none tests
  // for it. point_m then keeps its last value.
  position_m.index_m = index;
  view_point_m = p;
  if (pipe != nullptr) {
    // The pipeline works from the pane's corner: window x 250 in a pane starting at 200 becomes 50
    // and is then turned back into image coordinates.
    QK_Point q = p - viewport_origin(*pipe);
    pipe->invert_point(q);
    position_m.point_m = q;
  }
}

// Both members are written after the last check, so a position that is off screen or has no
// pipeline returns 0 and leaves the crosshair where it was.
int Crosshair_overlay::set_position(const Crosshair_position& cp) {
  if (im_view_m == nullptr) {
    qk_log(qk_log_level::error, "Crosshair_overlay::set_position", no_view);
    return 0;
  }
  const Image_pipeline* pipe = im_view_m->get_displayed_pipe(cp.index_m);
  if (pipe == nullptr) {
    qk_log(qk_log_level::error, "Crosshair_overlay::set_position", "No pipe available.");
    return 0;
  }
  QK_Point q = cp.point_m;
  pipe->transform_point(q);
  if (!inside_viewport(*pipe, q)) return 0;
  q += viewport_origin(*pipe);
  view_point_m = q;
  position_m = cp;
  return 1;
}

bool Crosshair_overlay::find_position_if_none(const char* where) {
  // Tries again from the window point, since an image may have appeared there after the last
  // attempt.
  if (position_m.index_m < 0) set_view_point(view_point_m);
  if (position_m.index_m >= 0) return true;
  qk_log(qk_log_level::warning, where, "Could not calculate position: no image pipeline.");
  return false;
}

int Crosshair_overlay::get_position(Crosshair_position& out) {
  if (!find_position_if_none("Crosshair_overlay::get_position")) return 0;
  out = position_m;
  return 1;
}

void Crosshair_overlay::restore_position() {
  if (!find_position_if_none("Crosshair_overlay::restore_position")) return;
  // Passes a copy because set_position takes a reference and assigns it to position_m. In effect
  // only the window point is recalculated.
  set_position(Crosshair_position(position_m));
}

void Crosshair_overlay::handle_iv_update() {
  if (im_view_m == nullptr) return;
  const int rows = im_view_m->get_tile_rows();
  const int columns = im_view_m->get_tile_columns();
  // An image still on screen keeps the crosshair on its image point. If it is gone but the tiling
  // is the same, the crosshair keeps its window point and takes the image now under it. After a
  // change of tiling the old window point may lie in another tile, so the first image is used.
  if (im_view_m->is_pipe_visible(position_m.index_m) != 0) {
    restore_position();
  } else if (rows == tile_rows_m && columns == tile_columns_m) {
    set_view_point(view_point_m);
  } else {
    set_new_part_view_point();
  }
  // Updated after the comparison, ready for the next change.
  tile_rows_m = rows;
  tile_columns_m = columns;
}

int Crosshair_overlay::set_new_part_view_point() {
  if (im_view_m == nullptr) {
    qk_log(qk_log_level::error, "Crosshair_overlay::set_new_part_view_point", no_view);
    return 0;
  }
  const Image_pipeline* pipe = im_view_m->get_displayed_pipe(im_view_m->get_first_image());
  if (pipe == nullptr) {
    qk_log(qk_log_level::error, "Crosshair_overlay::set_new_part_view_point", "No pipe available");
    return 0;
  }
  // Applies the old image coordinates to the first displayed image. If they fall outside its
  // viewport, nothing changes and 0 is returned.
  QK_Point q = position_m.point_m;
  pipe->transform_point(q);
  if (!inside_viewport(*pipe, q)) return 0;
  set_view_point(q + viewport_origin(*pipe));
  return 1;
}

void Crosshair_overlay::get_radius(int& radius, int& outer, int& inner) const {
  radius = get_fontsize("small", viewport_width_m * viewport_height_m, output_m);
  // Adding 0.5 rounds to the nearest pixel: a radius of 10 gives 16 and 6, so each tick crosses
  // the circle and the centre stays open.
  outer = static_cast<int>(outer_factor * radius + 0.5);
  inner = static_cast<int>(inner_factor * radius + 0.5);
}

void Crosshair_overlay::schedule_view_update() {
  if (im_view_m != nullptr) im_view_m->schedule_update(5);
}

void Crosshair_overlay::render(const Drawing_sink& sink) {
  sink.set_clip_rect(viewport_clip_rect());
  int radius = 0;
  int outer = 0;
  int inner = 0;
  get_radius(radius, outer, inner);
  sink.set_line_width(1);
  // The shadow pass one pixel right and down in black, then the crosshair.
  for (int pass = 0; pass < 2; ++pass) {
    const QK_Point centre = pass == 0 ? view_point_m + QK_Point(1, 1) : view_point_m;
    sink.set_color(pass == 0 ? std::string(overlay_color::shadow) : color_m);
    for (const QK_Line& tick : ticks(centre, outer, inner)) {
      sink.line(tick);
      // The handle sits on the tick's outer end and appears in immediate drawing, not in the
      // retained picture.
      if (sink.is_immediate()) draw_handle(sink, tick.first_m);
    }
    sink.ellipse(QK_Ellipse(centre, radius, radius), 0);
  }
  sink.set_line_width(2);
  sink.set_color(color_m);
  sink.reset_clip();
}

void Crosshair_overlay::output_crosshair(int immediate) {
  if (output_m == nullptr) return;
  render(Drawing_sink(*output_m, immediate != 0 ? Draw_mode::immediate : Draw_mode::retained));
}

void Crosshair_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  if (surface == nullptr && picked_m != 0) deactivate();
  // While picked, the crosshair is left out of the retained drawing, so that dragging doesn't
  // leave a second one at the old place.
  if (visible_m == 1 && picked_m == 0 && output_m != nullptr) output_crosshair(0);
}

void Crosshair_overlay::draw() {
  if (output_m != nullptr && visible_m == 1) {
    output_crosshair(1);
  } else if (picked_m != 0) {
    deactivate();
  }
}

int Crosshair_overlay::pick_test(int x, int y) { return pick_test(x, y, nullptr); }

// A hit is any point on a tick or anywhere within the circle, not just on its outline. `state` may
// be null when the caller wants the plain answer.
int Crosshair_overlay::pick_test(int x, int y, Drag_state* state) {
  const double dx = static_cast<double>(x) - view_point_m.x_m;
  const double dy = static_cast<double>(y) - view_point_m.y_m;
  const double d = std::sqrt(dx * dx + dy * dy);
  int radius = 0;
  int outer = 0;
  int inner = 0;
  get_radius(radius, outer, inner);
  bool hit = false;
  for (const QK_Line& tick : ticks(view_point_m, outer, inner)) {
    int where = 0;
    if (win_check_line_point(tick, x, y, where) != 0) {
      hit = true;
      break;
    }
  }
  hit = hit || radius >= d;
  if (state != nullptr) *state = hit ? CENTRE : NOTHING;
  return hit ? 1 : 0;
}

int Crosshair_overlay::pick(int x, int y) {
  // A hidden crosshair can't be picked, and picked_m keeps its value in that case.
  if (visible_m == 0) return 0;
  picked_m = pick_test(x, y) != 0 ? 1 : 0;
  return picked_m;
}

bool Crosshair_overlay::in_usable_area(const QK_Point& p) const {
  return p.x_m >= 0 && p.y_m >= 0 && p.x_m < viewport_width_m && p.y_m < viewport_height_m;
}

int Crosshair_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  QK_PRECONDITION(picked_m != 0, "picked_m");
  if (button != 1) return 0;
  // Tested again because the press need not be where the pick was. A miss gives up the pick, and a
  // hit sets the drag state.
  if (pick_test(x, y, &drag_state_m) == 0) {
    deactivate();
    return 0;
  }
  // Keeps the distance from pointer to centre so the crosshair doesn't jump: centre 100 pressed at
  // 103 gives -3, and a drag to 150 puts it at 147.
  grab_m = view_point_m - QK_Point(x, y);
  return 1;
}

int Crosshair_overlay::pointer_drag(int x, int y, int buttons, int, unsigned int, void*) {
  if ((buttons & 1) == 0 || picked_m == 0 || drag_state_m == NOTHING) return 0;
  const QK_Point p = grab_m + QK_Point(x, y);
  // Outside the usable area the crosshair stays at its last place, yet the event still counts as
  // handled.
  if (in_usable_area(p) && drag_state_m == CENTRE) set_view_point(p);
  schedule_view_update();
  return 1;
}

int Crosshair_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  if (button > 1 || picked_m == 0 || drag_state_m == NOTHING) return 0;
  const QK_Point p = grab_m + QK_Point(x, y);
  if (in_usable_area(p) && drag_state_m == CENTRE) set_view_point(p);
  // The drag ends but picked_m stays set, so another press can start a new drag without a new
  // pick.
  drag_state_m = NOTHING;
  return 1;
}

int Crosshair_overlay::pointer_move(int, int, int, unsigned int, void*) {
  if (picked_m == 0) return 0;
  // A state still at CENTRE means button_release hasn't ended the drag, so it is ended here and
  // the pick given up.
  if (drag_state_m == CENTRE) {
    drag_state_m = NOTHING;
    deactivate();
  }
  return 1;
}

int Crosshair_overlay::double_click(int x, int y, int button, int, unsigned int, void*) {
  if (button != 1) return 0;
  // Moves the centre straight to the pointer, with no grab offset and no need for a pick.
  if (in_usable_area(QK_Point(x, y))) set_view_point(QK_Point(x, y));
  schedule_view_update();
  return 1;
}

void Crosshair_overlay::deactivate() {
  if (im_view_m == nullptr) {
    qk_log(qk_log_level::error, "Crosshair_overlay::deactivate", no_view);
    return;
  }
  // Cleared before set runs below: set then puts the crosshair back into the retained drawing and
  // can't call deactivate again.
  picked_m = 0;
  im_view_m->deactivate_overlay(this);
  drag_state_m = NOTHING;
  if (output_m != nullptr) {
    set(output_m, viewport_x_m, viewport_y_m, viewport_width_m, viewport_height_m);
    output_m->refresh();
  }
}

// The crosshair leaves nothing in a record, so there is nothing for restore_state to read back
// either.
void Crosshair_overlay::save_state(Pipe_overlay*) const {}

void Crosshair_overlay::restore_state(Pipe_overlay*) {}

int Crosshair_overlay::is_completely_created() const { return 0; }
