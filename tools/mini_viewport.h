// The pan tool's mini viewport: a 130-pixel frame in the lower right corner
// of the pane that stands for the whole image, with a marker for the part
// the pane shows. Pure geometry of a pipeline state, in pane-relative
// device pixels.
#pragma once

#include "host/pipe_state.h"
#include "host/qk_types.h"

struct Mini_viewport {
  // Side of the frame; 130 pixels of marker motion stand for the whole image.
  static constexpr int frame_size = 130;
  // The marker moves inside a 128-pixel square of the frame.
  static constexpr int marker_range = 128;

  QK_Rectangle frame;
  QK_Rectangle marker;
};

// Panning is possible while the image is not fitted to the pane and the
// pane shows less than its whole width or height.
bool panning_possible(const Internal_pipe_state& state);

// The frame and marker for a pane of width x height showing `state`.
Mini_viewport layout_mini_viewport(int width, int height, const Internal_pipe_state& state);
