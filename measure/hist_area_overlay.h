// Hist_area_overlay: minimum/maximum and mean/deviation of the region's
// pixels, with a histogram curve under the label.
#pragma once

#include "measure/base_area_overlay.h"

class Hist_area_overlay : public Base_area_overlay {
 public:
  Hist_area_overlay(Image_view* view, Tagparse* config);

 protected:
  void calculate() const override;
  void internal_save_state(Pipe_overlay* record) const override;
};
