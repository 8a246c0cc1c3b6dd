/*
 * Reads display settings out of a view's pipeline and puts such settings back into one. Reading
 * maps the pane's four corners onto the image and rounds them to pixel edges; applying sends the
 * view an orientation, then a fit or a zoom and pan, then the window. The area counts whole pixels
 * from 1 while the arithmetic uses edges counted from 0, so left and top shift by one each way.
 */
#include "interop/view_presentation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/pipe_commands.h"
#include "interop/pane_position.h"
#include "viewer/view_commands.h"
#include "viewer/view_geometry.h"
#include "viewer/view_image.h"
#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

namespace {

// How a turn and a mirror show the image's axes on the screen.
Orientation_facts facts_of(int rotation, bool flip) {
  Orientation_facts f;
  switch (rotation) {
    case 90:  // the image's left column becomes the top row, read right to left
      f = {true, true, false};
      break;
    case 180:
      f = {false, true, true};
      break;
    case 270:
      f = {true, false, true};
      break;
    default:
      break;
  }
  // The mirror acts on the already turned picture, so it swaps left and right on the screen
  // whatever the turn. A half turn with a mirror is thus left with mirror_y alone.
  if (flip) f.mirror_x = !f.mirror_x;
  return f;
}

}  // namespace

bool orientation_of(int rotation, bool flip, IM_ORIENT& code) {
  // Only these four values pass: 360 and -90 are refused too, and code then keeps its old value.
  if (rotation != 0 && rotation != 90 && rotation != 180 && rotation != 270) return false;
  const Orientation_facts wanted = facts_of(rotation, flip);
  // The meaning of the codes is taken from orientation_facts, not repeated here. Four turns with
  // and without the mirror give eight different sets of facts, so two requests cannot match the
  // same code.
  for (IM_ORIENT c = 0; c <= 7; ++c) {
    const Orientation_facts f = orientation_facts(c);
    if (f.transposed == wanted.transposed && f.mirror_x == wanted.mirror_x &&
        f.mirror_y == wanted.mirror_y) {
      code = c;
      return true;
    }
  }
  return false;
}

Presentation_settings presentation_of_pipe(const Viewer_pipeline& pipe) {
  Presentation_settings s;
  Internal_pipe_state state;
  pipe.get_state(state);
  s.rotation = pipe.get_rotation();
  s.flip = pipe.is_flipped_horizontally() != 0;
  const View_image* image = pipe.get_image();
  const int columns = image != nullptr ? image->facts().columns_m : 0;
  const int rows = image != nullptr ? image->facts().rows_m : 0;
  s.right = std::max(columns, 1);
  s.bottom = std::max(rows, 1);
  if (state.window_width_m > 0.0) {
    s.has_window = true;
    s.window_center = state.window_center_m;
    s.window_width = state.window_width_m;
  }
  const int w = state.pane_width_m;
  const int h = state.pane_height_m;
  // Leaves whole_image true and the area at the full image, or at the single pixel 1..1 when there
  // is no image.
  if (state.fit_m != 0 || w <= 0 || h <= 0 || columns <= 0 || rows <= 0) return s;
  // The part of the image the pane shows, to the nearest pixel edges.
  double min_x = columns;
  double min_y = rows;
  double max_x = 0.0;
  double max_y = 0.0;
  // All four corners are needed, since a turn or mirror can put any of them at the smallest or
  // largest image position.
  for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {w, 0}, {0, h}, {w, h}}) {
    const Image_position p = image_position_of(pipe, x, y);
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  const auto edge = [](double v, int high) {
    return static_cast<int>(std::clamp(std::round(v), 0.0, static_cast<double>(high)));
  };
  // Edge e is the left side of column e + 1 and the right side of column e: a pane from 10.4 to
  // 200.6 gives left 11 and right 201. The limits keep at least one pixel inside the image even
  // when the pane lies wholly beside it.
  s.left = std::min(edge(min_x, columns), columns - 1) + 1;
  s.top = std::min(edge(min_y, rows), rows - 1) + 1;
  s.right = std::max(edge(max_x, columns), s.left);
  s.bottom = std::max(edge(max_y, rows), s.top);
  s.whole_image = s.left == 1 && s.top == 1 && s.right == columns && s.bottom == rows;
  return s;
}

void apply_presentation(Viewer_view& view, int image_index, const Presentation_settings& s,
                        std::vector<std::string>& messages) {
  Viewer_pipeline* pipe = view.get_pipeline(image_index);
  const View_image* image = view.get_image(image_index);
  if (pipe == nullptr || image == nullptr) return;
  IM_ORIENT code = 0;
  if (orientation_of(s.rotation, s.flip, code)) {
    Modify_pipe_orient orient(code);
    view.apply_pipe_modifier(&orient, image_index);
  } else {
    messages.push_back("a turn of " + std::to_string(s.rotation) +
                       " degrees is no quarter turn; the image is shown unturned");
  }
  const int columns = image->facts().columns_m;
  const int rows = image->facts().rows_m;
  Internal_pipe_state state;
  pipe->get_state(state);
  const int area_w = s.right - s.left + 1;
  const int area_h = s.bottom - s.top + 1;
  if (s.whole_image || area_w <= 0 || area_h <= 0 || columns <= 0 || rows <= 0 ||
      state.pane_width_m <= 0 || state.pane_height_m <= 0) {
    Modify_pipe_fit fit;
    view.apply_pipe_modifier(&fit, image_index);
  } else {
    // A quarter turn lays the image's rows along the pane's width. An area of 200 by 100 in a pane
    // of 500 by 400 zooms by 2.5 unturned, but by min(500/100, 400/200) = 2 when turned.
    const bool transposed = s.rotation == 90 || s.rotation == 270;
    const double shown_w = transposed ? area_h : area_w;
    const double shown_h = transposed ? area_w : area_h;
    Modify_pipe_zoom_to zoom(std::min(state.pane_width_m / shown_w, state.pane_height_m / shown_h));
    view.apply_pipe_modifier(&zoom, image_index);
    // The centre of the area as a fraction of the image: columns 101 to 300 of 400 give (100 +
    // 300) / 2 / 400 = 0.5.
    Modify_pipe_pan_to pan((s.left - 1 + s.right) / 2.0 / columns,
                           (s.top - 1 + s.bottom) / 2.0 / rows);
    view.apply_pipe_modifier(&pan, image_index);
  }
  if (s.has_window) {
    Modify_pipe_wl_abs window(std::max(s.window_width, 1.0), s.window_center);
    view.apply_pipe_modifier(&window, image_index);
  }
}
