// Pipeline commands of the viewer's own (the script's zoom, fit, pan and
// orientation), applied to a view's pipelines and handed to the views
// synchronised with it like the library's commands.
#pragma once

#include "host/pipe_state.h"

class Modify_pipe_zoom_to : public Pipe_modifier {
 public:
  explicit Modify_pipe_zoom_to(double zoom) : zoom_m(zoom) {}
  void modify_pipe(Image_pipeline* pipe) const override;

 private:
  double zoom_m;
};

class Modify_pipe_fit : public Pipe_modifier {
 public:
  void modify_pipe(Image_pipeline* pipe) const override;
};

class Modify_pipe_pan_to : public Pipe_modifier {
 public:
  Modify_pipe_pan_to(double x, double y) : x_m(x), y_m(y) {}
  void modify_pipe(Image_pipeline* pipe) const override;

 private:
  double x_m;
  double y_m;
};

class Modify_pipe_orient : public Pipe_modifier {
 public:
  explicit Modify_pipe_orient(IM_ORIENT orientation) : orientation_m(orientation) {}
  void modify_pipe(Image_pipeline* pipe) const override;

 private:
  IM_ORIENT orientation_m;
};
