// Area_overlay: the region's area in mm^2 from the best spacing source,
// with a tooltip naming the source.
#pragma once

#include "measure/base_area_overlay.h"

class Area_overlay : public Base_area_overlay {
 public:
  Area_overlay(Image_view* view, Tagparse* config);
  int get_mouse_tooltip_text(CPoint point, CRect& area, std::string& text) override;

 protected:
  void calculate() const override;
  void internal_save_state(Pipe_overlay* record) const override;
};
