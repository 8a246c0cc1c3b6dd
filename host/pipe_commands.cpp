#include "host/pipe_commands.h"

#include <algorithm>
#include <cmath>

#include "host/image_pipeline.h"

namespace {

// A window is at least one value wide: a width of 0 or below has no
// meaning and would divide by zero in the lookup table.
constexpr double min_window_width = 1.0;

}  // namespace

Modify_pipe_wl::Modify_pipe_wl(const Internal_pipe_state& state, double width, double center,
                               std::string description)
    : width_change_m(width - state.window_width_m),
      center_change_m(center - state.window_center_m),
      description_m(std::move(description)) {}

void Modify_pipe_wl::modify_pipe(Image_pipeline* pipe) const {
  if (pipe == nullptr || !std::isfinite(width_change_m) || !std::isfinite(center_change_m)) return;
  Internal_pipe_state state;
  pipe->get_state(state);
  state.window_width_m = std::max(state.window_width_m + width_change_m, min_window_width);
  state.window_center_m += center_change_m;
  if (!description_m.empty()) state.window_description_m = description_m;
  pipe->set_state(state);
}

void Modify_pipe_wl_abs::modify_pipe(Image_pipeline* pipe) const {
  if (pipe == nullptr || !std::isfinite(width_m) || !std::isfinite(center_m)) return;
  Internal_pipe_state state;
  pipe->get_state(state);
  state.window_width_m = std::max(width_m, min_window_width);
  state.window_center_m = center_m;
  pipe->set_state(state);
}
