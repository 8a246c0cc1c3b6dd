/*
 * Each command reads the whole state of a pipeline, changes a few fields and writes it back, so
 * the other fields keep their values. A null pipeline is skipped.
 */
#include "viewer/view_commands.h"

#include "host/image_pipeline.h"

namespace {

template <class Change>
void change_state(Image_pipeline* pipe, Change change) {
  if (pipe == nullptr) return;
  Internal_pipe_state state;
  pipe->get_state(state);
  change(state);
  pipe->set_state(state);
}

}  // namespace

void Modify_pipe_zoom_to::modify_pipe(Image_pipeline* pipe) const {
  change_state(pipe, [&](Internal_pipe_state& s) {
    s.zoom_m = zoom_m;
    // With either fit flag left on, `View_geometry::update` would overwrite the zoom with the
    // fitted one.
    s.fit_m = 0;
    s.fit2_m = 0;
  });
}

void Modify_pipe_fit::modify_pipe(Image_pipeline* pipe) const {
  change_state(pipe, [](Internal_pipe_state& s) { s.fit_m = 1; });
}

void Modify_pipe_pan_to::modify_pipe(Image_pipeline* pipe) const {
  change_state(pipe, [&](Internal_pipe_state& s) {
    s.pan_center_x_m = x_m;
    s.pan_center_y_m = y_m;
    // Fitting would put the pan centre back to 0.5.
    s.fit_m = 0;
    s.fit2_m = 0;
  });
}

void Modify_pipe_orient::modify_pipe(Image_pipeline* pipe) const {
  change_state(pipe, [&](Internal_pipe_state& s) {
    s.orientation_m = orientation_m >= 0 && orientation_m <= 7 ? orientation_m : 0;
  });
}
