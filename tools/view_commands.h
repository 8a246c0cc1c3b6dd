// The pipeline commands of the view tools and of the plug-in container:
// pan, zoom, crop and the viewport command. Each is made by the tool for
// the pipeline under it, applied there by the view and handed unchanged to
// the synchronised views, which apply it to their own pipelines. A command
// whose values are not finite, or that would divide by zero, changes
// nothing: a synchronised view never receives a NaN from a tool.
//
// The window/level commands (Modify_pipe_wl, Modify_pipe_wl_abs) are the
// host's: see host/pipe_commands.h.
#pragma once

#include <memory>

#include "host/pipe_state.h"

class Image_pipeline;
class Image_view;

// Hands `command` to the views synchronised with `view`, which take it
// over; a command the view leaves is deleted here.
void add_sync_command(Image_view& view, std::unique_ptr<Pipe_modifier> command);
// Applies `command` to the view's pipeline of `image_index`, then hands it
// to the synchronised views: one step of a pan or zoom drag.
void apply_and_sync(Image_view& view, std::unique_ptr<Pipe_modifier> command, int image_index);

// What a pan needs to know of the pipeline it was made for, so that a
// synchronised view of the other side (a mirrored partner image) pans the
// other way horizontally.
struct Pan_mirroring {
  int image_flip = 0;            // get_original_image_flip()
  IM_ORIG_LAT laterality = 0;    // get_original_image_laterality()
  int flipped_horizontally = 0;  // is_flipped_horizontally()
  int mirrored_sync = 0;         // get_mirrored_sync_enabled() and no rotation

  static Pan_mirroring of(const Image_pipeline& pipe);
  // The horizontal displacement `h` as `target` applies it: negated when
  // mirrored sync is on, `target` is not rotated and it does not show its
  // image mirrored the way the source pipeline does.
  double horizontal_for(const Image_pipeline& target, double h) const;
};

// Moves the pan centre by (dx, dy), fractions of the image's width and
// height in screen directions, turned into image directions by the
// orientation code of the pipeline's state.
class Modify_pipe_pan : public Pipe_modifier {
 public:
  Modify_pipe_pan(double dx, double dy, const Pan_mirroring& mirroring)
      : dx_m(dx), dy_m(dy), mirroring_m(mirroring) {}
  void modify_pipe(Image_pipeline* pipe) const override;

  double dx() const { return dx_m; }
  double dy() const { return dy_m; }
  const Pan_mirroring& mirroring() const { return mirroring_m; }

 private:
  double dx_m;
  double dy_m;
  Pan_mirroring mirroring_m;
};

// A zoom step: `delta` pixels of pointer motion (positive zooms out), of
// which `sensitivity` pixels stand for a factor of 2. Clears both fit flags.
class Modify_pipe_window_zoom : public Pipe_modifier {
 public:
  Modify_pipe_window_zoom(double delta, double sensitivity)
      : delta_m(delta), sensitivity_m(sensitivity) {}
  void modify_pipe(Image_pipeline* pipe) const override;

  // The zoom after the step, or `zoom` itself when the step is not usable
  // (a delta or sensitivity that is not finite, a sensitivity not above 0,
  // a result that is not a finite positive number).
  static double zoomed(double zoom, double delta, double sensitivity);

  double delta() const { return delta_m; }
  double sensitivity() const { return sensitivity_m; }

 private:
  double delta_m;
  double sensitivity_m;
};

// Shows only a part of the image: crop centre and extent as fractions of
// the image's width and height. The pan centre keeps its image point.
class Modify_pipe_crop : public Pipe_modifier {
 public:
  Modify_pipe_crop(double center_x, double center_y, double width, double height)
      : center_x_m(center_x), center_y_m(center_y), width_m(width), height_m(height) {}
  void modify_pipe(Image_pipeline* pipe) const override;

  double center_x() const { return center_x_m; }
  double center_y() const { return center_y_m; }
  double width() const { return width_m; }
  double height() const { return height_m; }

 private:
  double center_x_m;
  double center_y_m;
  double width_m;
  double height_m;
};

// Zooms by a factor and moves the pan centre by (dx, dy) fractions, in the
// image's own directions (the orientation code plays no part).
class Modify_pipe_window_vp : public Pipe_modifier {
 public:
  Modify_pipe_window_vp(double zoom_factor, double dx, double dy, const Pan_mirroring& mirroring)
      : zoom_factor_m(zoom_factor), dx_m(dx), dy_m(dy), mirroring_m(mirroring) {}
  void modify_pipe(Image_pipeline* pipe) const override;

 private:
  double zoom_factor_m;
  double dx_m;
  double dy_m;
  Pan_mirroring mirroring_m;
};
