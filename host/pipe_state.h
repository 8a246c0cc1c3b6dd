// A pipeline's rendering state, copied by value and applied with set_state,
// and the base class of pipeline commands.
#pragma once

#include <string>

// Orientation code 0..7 (rotation and mirroring of the displayed image),
// labelled "TL", "TR", "BL", "BR", "LT", "LB", "RT", "RB": the corner of the
// image shown at the pane's top left, then the direction of its rows.
using IM_ORIENT = int;

// Non-zero for the codes that show the image's rows vertically (4 to 7).
inline int is_rotated(IM_ORIENT orientation) { return orientation >= 4 && orientation <= 7; }

// Laterality of the imaged body part as the image states it: 1 right, 2
// left, other values none.
using IM_ORIG_LAT = int;

struct Internal_pipe_state {
  IM_ORIENT orientation_m = 0;
  double zoom_m = 1.0;  // device pixels per image pixel
  int fit_m = 1;        // every explicit zoom clears both fit flags
  int fit2_m = 0;
  double window_center_m = 0.0;
  double window_width_m = 0.0;
  std::string window_description_m;
  double visible_fraction_x_m = 1.0;  // 1.0 or more: the whole extent is shown
  double visible_fraction_y_m = 1.0;
  double pan_center_x_m = 0.5;  // fractions of the image
  double pan_center_y_m = 0.5;
  int pane_width_m = 0;  // device pixels
  int pane_height_m = 0;
  double crop_center_x_m = 0.5;  // fractions of the image
  double crop_center_y_m = 0.5;
  double crop_width_m = 1.0;
  double crop_height_m = 1.0;
  double previous_crop_center_x_m = 0.5;
  double previous_crop_center_y_m = 0.5;
  double previous_crop_width_m = 1.0;
  double previous_crop_height_m = 1.0;
  int image_area_origin_x_m = 0;  // origin of the pane's image area
  int image_area_origin_y_m = 0;
};

class Image_pipeline;

// A pipeline command built by the view tools and applied by the view. A
// command does not change when it is applied, so the view may apply one
// command to the pipelines of every synchronised view.
class Pipe_modifier {
 public:
  virtual ~Pipe_modifier() = default;
  virtual void modify_pipe(Image_pipeline* pipe) const = 0;
};
