// NM_Stat_area_overlay: minimum/maximum, mean/deviation, total, pixel count
// and area of the region, on several lines, with a tooltip naming the
// spacing source.
#pragma once

#include "measure/base_area_overlay.h"

class NM_Stat_area_overlay : public Base_area_overlay {
 public:
  NM_Stat_area_overlay(Image_view* view, Tagparse* config);
  int get_mouse_tooltip_text(CPoint point, CRect& area, std::string& text) override;

 protected:
  void calculate() const override;
  void internal_save_state(Pipe_overlay* record) const override;

  mutable int line_count_m = 0;  // line feeds in the label text, a result
};
