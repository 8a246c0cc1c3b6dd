/*
 * Lets the user mark a crop rectangle with the pointer, adjust it and apply it to the image of its
 * pipe. A first press sets one corner, moves stretch the other, and a second press completes the
 * rectangle. After that a press uses pick_test to choose what to grab, and drags and the release
 * move it through apply_mask. A double click or Enter runs do_crop and then deactivate, which
 * takes the overlay off the view. The rectangle is kept in image coordinates and converted to
 * device coordinates for drawing.
 */
#include "tools/crop_control_overlay.h"

#include <algorithm>

#include "host/image_attributes.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "overlay/hit_test.h"
#include "overlay/overlay_registry.h"
#include "tools/crop_window.h"
#include "tools/view_commands.h"

QK_REGISTER_OVERLAY("crop", Crop_control_overlay)

namespace {

constexpr unsigned char enter_char = 13;
constexpr unsigned char line_feed_char = 10;

}  // namespace

Crop_control_overlay::Crop_control_overlay(Image_view* view, Tagparse* config)
    : Never_stored<Interactive_overlay>(view, config) {
  picked_m = 1;  // active from construction
  visible_m = 1;
}

bool Crop_control_overlay::has_pipe(const char* where) const {
  return require_pipe(where, "No pipe specified.");
}

void Crop_control_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
}

// Edges are tested first, and near a corner two of them hit, so their bits combine into a corner
// grab. The whole rectangle is chosen only when no edge was hit. The mask is written on a miss
// too.
int Crop_control_overlay::pick_test(int x, int y, int* mask) {
  int m = nothing;
  const QK_Point& a = rect_m.ul_m;
  const QK_Point& b = rect_m.lr_m;
  struct Edge {
    QK_Line line;
    int bit;
  };
  const Edge edges[] = {{QK_Line(a.x_m, a.y_m, b.x_m, a.y_m), top_edge},
                        {QK_Line(a.x_m, a.y_m, a.x_m, b.y_m), left_edge},
                        {QK_Line(a.x_m, b.y_m, b.x_m, b.y_m), bottom_edge},
                        {QK_Line(b.x_m, b.y_m, b.x_m, a.y_m), right_edge}};
  for (const Edge& edge : edges) {
    int where = 0;
    if (check_line_point(edge.line, pipe_m, x, y, where) != 0) m |= edge.bit;
  }
  // m starts as nothing and the edge bits are added to it, so the comparison value has to include
  // nothing as well.
  constexpr int all_edges = top_edge | bottom_edge | left_edge | right_edge | nothing;
  if (m == all_edges) m = bottom_right;  // too small to tell the edges apart
  if (m == nothing) {
    const QK_Point da = to_device(a);
    const QK_Point db = to_device(b);
    // Either corner may be the smaller one, as the user can drag past the opposite side.
    // std::minmax returns references, so da and db must stay named variables.
    const auto [x_lo, x_hi] = std::minmax(da.x_m, db.x_m);
    const auto [y_lo, y_hi] = std::minmax(da.y_m, db.y_m);
    if (x_lo - move_margin <= x && x <= x_hi + move_margin && y_lo - move_margin <= y &&
        y <= y_hi + move_margin)
      m = whole;
  }
  if (mask != nullptr) *mask = m;
  return m != nothing ? 1 : 0;
}

void Crop_control_overlay::apply_mask(int x, int y) {
  if (!in_viewport(x, y)) return;  // the rectangle stays where it was
  const QK_Point p = to_image(x, y);
  if (drag_mask_m == whole) {
    // lr_m must move first, because the step is measured from the old ul_m. With corners (10,10)
    // and (50,40), a grab of (5,5) and the pointer at (25,20), the step is (10,5): the corners
    // become (20,15) and (60,45), and the size stays 40 x 30.
    rect_m.lr_m += p - grab_m - rect_m.ul_m;
    rect_m.ul_m = p - grab_m;
    return;
  }
  if ((drag_mask_m & top_edge) != 0) rect_m.ul_m.y_m = p.y_m;
  if ((drag_mask_m & left_edge) != 0) rect_m.ul_m.x_m = p.x_m;
  if ((drag_mask_m & bottom_edge) != 0) rect_m.lr_m.y_m = p.y_m;
  if ((drag_mask_m & right_edge) != 0) rect_m.lr_m.x_m = p.x_m;
}

int Crop_control_overlay::button_press(int x, int y, int button, int, unsigned int, void*) {
  if (!has_pipe("Crop_control_overlay::button_press")) return 0;
  if (button != 1) return state_m == complete ? 0 : 1;
  if (state_m == complete) {
    // A press that misses sets drag_mask_m to nothing, which makes the following drag and release
    // return 0.
    if (pick_test(x, y, &drag_mask_m) != 0) grab_m = to_image(x, y) - rect_m.ul_m;
    return 1;
  }
  if (!in_viewport(x, y)) return 1;  // taken, but no corner outside the pane
  const QK_Point p = to_image(x, y);
  if (state_m == no_rectangle) {
    rect_m = QK_Rectangle(p, p);
    state_m = first_corner;
  } else {
    rect_m.lr_m = p;
    state_m = complete;
    // Keeps the corner just placed attached to the pointer until the button is released.
    drag_mask_m = bottom_right;
  }
  redraw();
  return 1;
}

int Crop_control_overlay::pointer_move(int x, int y, int, unsigned int, void*) {
  if (!has_pipe("Crop_control_overlay::pointer_move")) return 0;
  if (state_m == first_corner && in_viewport(x, y)) rect_m.lr_m = to_image(x, y);
  redraw();
  return 1;
}

int Crop_control_overlay::pointer_drag(int x, int y, int buttons, int modifiers, unsigned int state,
                                       void*) {
  if ((buttons & 1) == 0) return 0;
  if (!has_pipe("Crop_control_overlay::pointer_drag")) return 0;
  if (state_m == no_rectangle) return 0;
  if (state_m == first_corner) return pointer_move(x, y, modifiers, state, nullptr);
  if (drag_mask_m == nothing) return 0;
  apply_mask(x, y);
  redraw();
  return 1;
}

int Crop_control_overlay::button_release(int x, int y, int button, int, unsigned int, void*) {
  if (!has_pipe("Crop_control_overlay::button_release")) return 0;
  // Releasing after the first press is taken but changes nothing; the rectangle is completed by
  // the second press.
  if (button != 1 || state_m != complete) return state_m == complete ? 0 : 1;
  if (drag_mask_m == nothing) return 0;
  apply_mask(x, y);
  drag_mask_m = nothing;
  redraw();
  return 1;
}

int Crop_control_overlay::double_click(int x, int y, int button, int modifiers, unsigned int state,
                                       void* data) {
  if (button != 1 || picked_m == 0) return 0;
  // On an unfinished rectangle the double click counts as an ordinary press and can place the
  // second corner.
  if (state_m != complete) return button_press(x, y, button, modifiers, state, data);
  do_crop();
  deactivate();
  return 1;
}

int Crop_control_overlay::key_press(int, int, QK_KEY key, unsigned char ascii, int, unsigned int,
                                    unsigned int, unsigned int, void*) {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m", 0);
  if (is_deletion_key(key, ascii)) {
    im_view_m->remove_overlay(this);
    picked_m = 0;
    if (output_m != nullptr) output_m->refresh();
    return 1;
  }
  if (key == qk_key::character && (ascii == enter_char || ascii == line_feed_char)) {
    do_crop();
    deactivate();
    return 1;
  }
  return 0;
}

void Crop_control_overlay::deactivate() {
  picked_m = 0;
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  // Members are still used after this call, so the overlay must outlive its removal from the view.
  im_view_m->remove_overlay(this);
  drag_mask_m = nothing;
  im_view_m->schedule_update(0);
}

void Crop_control_overlay::do_crop() {
  if (!has_pipe("Crop_control_overlay::do_crop")) return;
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  if (state_m != complete || im_view_m->get_current_pipe() == nullptr) return;
  const IPipe_image* image = pipe_m->get_pipe_image();
  if (image == nullptr) return;
  const std::optional<Crop_window> window =
      crop_window(rect_m, image->get_width(), image->get_height());
  if (!window) {
    qk_log(qk_log_level::warning, "Crop_control_overlay::do_crop",
           "The crop rectangle does not overlap the image; nothing is cropped.");
    return;
  }
  Modify_pipe_crop command(window->center_x, window->center_y, window->width, window->height);
  // The crop goes to the pipe this overlay belongs to, found by its index; the current pipe is
  // only checked for being there.
  im_view_m->apply_pipe_modifier(&command, im_view_m->get_pipe_index(pipe_m));
  dirty();
}

void Crop_control_overlay::draw() {
  if (output_m == nullptr || state_m == no_rectangle) return;
  Image_display& s = *output_m;
  const QK_Point a = to_device(rect_m.ul_m);
  const QK_Point b = to_device(rect_m.lr_m);
  const QK_Point corners[] = {a, QK_Point(a.x_m, b.y_m), b, QK_Point(b.x_m, a.y_m)};
  const QK_Point one(1, 1);
  s.set_clip_rect(viewport_clip_rect());
  s.set_color(overlay_color::shadow);
  s.set_line_width(2);
  // The shadow is drawn first and one pixel down and right, so the coloured handles and outline
  // land on top of it.
  for (const QK_Point& c : corners)
    s.draw_rectangle(QK_Rectangle(c.x_m - 1, c.y_m - 1, c.x_m + 3, c.y_m + 3), 1);
  s.set_line_style(2);
  s.draw_rectangle(QK_Rectangle(a + one, b + one), 0);
  s.set_color(color_m);
  s.draw_rectangle(QK_Rectangle(a, b), 0);
  s.set_line_style(0);
  for (const QK_Point& c : corners)
    s.draw_rectangle(QK_Rectangle(c.x_m - 2, c.y_m - 2, c.x_m + 2, c.y_m + 2), 1);
  s.reset_clip();
}
