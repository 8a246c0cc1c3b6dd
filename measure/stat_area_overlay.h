// Stat_area_overlay: mean and deviation of the rescaled pixel values inside
// the region.
#pragma once

#include "measure/base_area_overlay.h"

class Stat_area_overlay : public Base_area_overlay {
 public:
  Stat_area_overlay(Image_view* view, Tagparse* config);

 protected:
  void calculate() const override;
  void internal_save_state(Pipe_overlay* record) const override;
};
