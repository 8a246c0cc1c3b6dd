// The display settings a presentation state carries, taken from and given to
// a view's pipeline: the turn and mirror of the image, the part of it the
// pane shows, and the window.
//
// A turn is clockwise; the mirror (horizontal) follows it, as both the
// viewer's orientation codes and DICOM's spatial transformation have it.
// The displayed area is given as if the image were neither turned nor
// mirrored: 1-based columns left..right and rows top..bottom, inside the
// image.
#pragma once

#include <string>
#include <vector>

#include "host/pipe_state.h"

class Viewer_pipeline;
class Viewer_view;

struct Presentation_settings {
  int rotation = 0;  // 0, 90, 180 or 270
  bool flip = false;
  int left = 1;
  int top = 1;
  int right = 1;
  int bottom = 1;
  bool whole_image = true;  // the area is the whole image (the view fits it)
  bool has_window = false;
  double window_center = 0.0;
  double window_width = 0.0;
};

// The settings of the pipeline's current state: the part of the image the
// pane shows, to the nearest pixel edges and limited to the image, and the
// window. (The displayed area holds whole pixels: a view between pixel
// edges is given back up to half a pixel off.)
Presentation_settings presentation_of_pipe(const Viewer_pipeline& pipe);

// The orientation code of a turn and a mirror; false for a turn that is
// not a multiple of 90 degrees.
bool orientation_of(int rotation, bool flip, IM_ORIENT& code);

// Gives the view's image those settings: the orientation, the zoom and pan
// that show the area in the pane (fitting when it is the whole image), and
// the window. What cannot be applied is told in `messages`.
void apply_presentation(Viewer_view& view, int image_index, const Presentation_settings& settings,
                        std::vector<std::string>& messages);
