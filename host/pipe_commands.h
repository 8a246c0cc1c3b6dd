// The host's window/level commands.
//
// Modify_pipe_wl moves a pipeline's window by the change from `state`'s
// window to (width, center): applied to the pipeline whose state was given
// it sets that window exactly; applied to a synchronised pipeline it moves
// that pipeline's own window by the same amounts, so views of different
// images keep their own windows and follow the change. A non-empty
// description replaces the window's description.
//
// Modify_pipe_wl_abs sets the window to (width, center) on every pipeline.
//
// Both keep every window at least 1 wide and ignore values that are not
// finite.
#pragma once

#include <string>

#include "host/pipe_state.h"

class Modify_pipe_wl : public Pipe_modifier {
 public:
  Modify_pipe_wl(const Internal_pipe_state& state, double width, double center,
                 std::string description);
  void modify_pipe(Image_pipeline* pipe) const override;

 private:
  double width_change_m;
  double center_change_m;
  std::string description_m;
};

class Modify_pipe_wl_abs : public Pipe_modifier {
 public:
  Modify_pipe_wl_abs(double width, double center) : width_m(width), center_m(center) {}
  void modify_pipe(Image_pipeline* pipe) const override;

 private:
  double width_m;
  double center_m;
};
