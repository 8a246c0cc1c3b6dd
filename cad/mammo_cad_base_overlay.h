// Mammo_cad_base_overlay: the detail level a CAD overlay shows, held by the
// finding and by the CAD summary.
#pragma once

#include "cad/mammo_cad_types.h"

class Mammo_cad_base_overlay {
 public:
  explicit Mammo_cad_base_overlay(Mammo_cad_overlay_detail_level level) : detail_level_m(level) {}
  virtual ~Mammo_cad_base_overlay() = default;

  Mammo_cad_overlay_detail_level get_detail_level() const { return detail_level_m; }
  void set_detail_level(Mammo_cad_overlay_detail_level level) { detail_level_m = level; }

 protected:
  Mammo_cad_overlay_detail_level detail_level_m;
};
