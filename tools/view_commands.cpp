/*
 * Applies pan, zoom, crop and viewport steps to a pipeline's state and passes them on to
 * synchronised views. A command checks its values first, then fills a local state with get_state,
 * changes it and writes it back with set_state, so an early return leaves the pipeline as it was.
 * Pan_mirroring is taken from the source pipeline beforehand and compared with the target only
 * when a pan or viewport command runs.
 */
#include "tools/view_commands.h"

#include <array>
#include <cmath>

#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/qk_log.h"

namespace {

bool all_finite(std::initializer_list<double> values) {
  for (const double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// How a screen displacement (h, v) moves the pan centre for each orientation
// code: which screen axis the image's x follows, and the signs.
struct Pan_axes {
  bool swap;  // image x follows the screen's vertical motion
  int sign_x;
  int sign_y;
};
// Indexed by orientation code. Code 5, for example, adds the vertical motion to x and subtracts
// the horizontal motion from y.
constexpr std::array<Pan_axes, 8> pan_axes = {{{false, 1, 1},
                                               {false, -1, 1},
                                               {false, 1, -1},
                                               {false, -1, -1},
                                               {true, 1, 1},
                                               {true, 1, -1},
                                               {true, -1, 1},
                                               {true, -1, -1}}};

}  // namespace

void add_sync_command(Image_view& view, std::unique_ptr<Pipe_modifier> command) {
  Pipe_modifier* handed = command.release();
  view.add_sync_operation(handed);
  delete handed;  // null when the view took it over
}

void apply_and_sync(Image_view& view, std::unique_ptr<Pipe_modifier> command, int image_index) {
  if (command == nullptr) return;
  // This must come before the hand-over, after which the command may already be deleted.
  view.apply_pipe_modifier(command.get(), image_index);
  add_sync_command(view, std::move(command));
}

Pan_mirroring Pan_mirroring::of(const Image_pipeline& pipe) {
  Pan_mirroring m;
  m.image_flip = pipe.get_original_image_flip();
  m.laterality = pipe.get_original_image_laterality();
  m.flipped_horizontally = pipe.is_flipped_horizontally();
  m.mirrored_sync = pipe.get_mirrored_sync_enabled() != 0 && pipe.get_rotation() == 0 ? 1 : 0;
  return m;
}

double Pan_mirroring::horizontal_for(const Image_pipeline& target, double h) const {
  // Neither side may be rotated: of() has folded the source's rotation into mirrored_sync, and the
  // target's is tested here.
  if (mirrored_sync != 0 && target.get_rotation() == 0 &&
      target.same_mirroring(laterality, image_flip, flipped_horizontally) == 0)
    return -h;
  return h;
}

void Modify_pipe_pan::modify_pipe(Image_pipeline* pipe) const {
  if (pipe == nullptr) {
    qk_log(qk_log_level::error, "Modify_pipe_pan::modify_pipe", "Pipe not specified.");
    return;
  }
  if (!all_finite({dx_m, dy_m})) return;
  Internal_pipe_state state;
  pipe->get_state(state);
  const double h = mirroring_m.horizontal_for(*pipe, dx_m);
  const double v = dy_m;
  // A code outside 0 to 7 uses entry 0, which keeps axes and signs, instead of indexing outside
  // the table.
  const int code = state.orientation_m;
  const Pan_axes axes =
      code >= 0 && code <= 7 ? pan_axes[static_cast<std::size_t>(code)] : pan_axes[0];
  state.pan_center_x_m += axes.sign_x * (axes.swap ? v : h);
  state.pan_center_y_m += axes.sign_y * (axes.swap ? h : v);
  pipe->set_state(state);
}

double Modify_pipe_window_zoom::zoomed(double zoom, double delta, double sensitivity) {
  if (!all_finite({zoom, delta, sensitivity}) || sensitivity <= 0.0) return zoom;
  const double r = delta / sensitivity;
  // Opposite steps cancel out: with a sensitivity of 100, a delta of -50 multiplies by 1.5 and a
  // delta of 50 divides by 1.5. Dividing for positive deltas also avoids a factor of zero or less,
  // which 1 - r would give from a delta of 100 on.
  const double result = delta <= 0.0 ? zoom * (1.0 - r) : zoom / (1.0 + r);
  return std::isfinite(result) && result > 0.0 ? result : zoom;
}

void Modify_pipe_window_zoom::modify_pipe(Image_pipeline* pipe) const {
  // A step that is not a number is no step at all.
  if (pipe == nullptr || !all_finite({delta_m, sensitivity_m}) || sensitivity_m <= 0.0) return;
  Internal_pipe_state state;
  pipe->get_state(state);
  state.fit_m = 0;
  state.fit2_m = 0;
  state.zoom_m = zoomed(state.zoom_m, delta_m, sensitivity_m);
  pipe->set_state(state);
}

void Modify_pipe_crop::modify_pipe(Image_pipeline* pipe) const {
  if (pipe == nullptr) return;
  if (!all_finite({center_x_m, center_y_m, width_m, height_m}) || width_m <= 0.0 || height_m <= 0.0)
    return;
  Internal_pipe_state state;
  pipe->get_state(state);
  // The image point at the pane's centre, expressed in the new crop window.
  const auto rebase = [](double pan, double center, double extent, double new_center,
                         double new_extent) {
    // Goes from the old window to whole-image fractions, then into the new window. From the full
    // image (centre 0.5, extent 1) with pan 0.5, a crop of centre 0.25 and extent 0.5 gives (0.5 -
    // 0) / 0.5 = 1, the far edge of the new window.
    return ((pan * extent + (center - extent * 0.5)) - (new_center - new_extent * 0.5)) /
           new_extent;
  };
  const double pan_x =
      rebase(state.pan_center_x_m, state.crop_center_x_m, state.crop_width_m, center_x_m, width_m);
  const double pan_y = rebase(state.pan_center_y_m, state.crop_center_y_m, state.crop_height_m,
                              center_y_m, height_m);
  if (std::isfinite(pan_x) && std::isfinite(pan_y)) {
    state.pan_center_x_m = pan_x;
    state.pan_center_y_m = pan_y;
  }
  // The old crop must be saved before it is overwritten below, and only after the rebasing has
  // read it.
  state.previous_crop_center_x_m = state.crop_center_x_m;
  state.previous_crop_center_y_m = state.crop_center_y_m;
  state.previous_crop_width_m = state.crop_width_m;
  state.previous_crop_height_m = state.crop_height_m;
  state.crop_center_x_m = center_x_m;
  state.crop_center_y_m = center_y_m;
  state.crop_width_m = width_m;
  state.crop_height_m = height_m;
  pipe->set_state(state);
}

void Modify_pipe_window_vp::modify_pipe(Image_pipeline* pipe) const {
  if (pipe == nullptr) return;
  if (!all_finite({zoom_factor_m, dx_m, dy_m}) || zoom_factor_m <= 0.0) return;
  Internal_pipe_state state;
  pipe->get_state(state);
  state.zoom_m *= zoom_factor_m;
  state.fit_m = 0;
  state.fit2_m = 0;
  double h = mirroring_m.horizontal_for(*pipe, dx_m);
  // A differing horizontal flip turns the sign once more, so it cancels a negation already made by
  // horizontal_for.
  if (pipe->is_flipped_horizontally() != mirroring_m.flipped_horizontally) h = -h;
  state.pan_center_x_m += h;
  state.pan_center_y_m += dy_m;
  // The visible part shrinks as the zoom grows: a factor of 2 turns 0.5 into 0.25.
  state.visible_fraction_x_m /= zoom_factor_m;
  state.visible_fraction_y_m /= zoom_factor_m;
  pipe->set_state(state);
}
