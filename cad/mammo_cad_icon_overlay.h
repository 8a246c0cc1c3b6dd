// Mammo_cad_icon_overlay: the marker of one mammography CAD finding, the
// bitmap of its kind from the CAD library's folder, centred on the marked
// image point. Its owner (the finding) stores it with save_state_ex.
#pragma once

#include <string>

#include "cad/icon_overlay.h"
#include "cad/mammo_cad_types.h"

class Mammo_cad_icon_overlay : public Icon_overlay {
 public:
  Mammo_cad_icon_overlay(Image_view* view, std::string library, Mammo_cad_icon_overlay_type type,
                         int ox, int oy);
  // For restoring: no kind, no library, origin (0, 0), no file.
  explicit Mammo_cad_icon_overlay(Image_view* view);

  void get_positions(int width, int height, int bitmap_width, int bitmap_height, int text_width,
                     int ascent, int descent, int& text_x, int& text_y, int& bitmap_x,
                     int& bitmap_y) override;

 protected:
  void save_state(Pipe_overlay* record) const override;
  void restore_state(Pipe_overlay* record) override;

 public:
  // The bitmap's rectangle at the last layout; (0, 0, -1, -1) until then.
  virtual CRect get_hit_rect() const { return hit_rect_m; }
  void save_state_ex(Pipe_overlay* record) const { save_state(record); }

  Mammo_cad_icon_overlay_type get_cad_type() const { return cad_type_m; }
  const std::string& get_cad_library() const { return cad_library_m; }
  QK_Point get_origin() const { return {origin_x_m, origin_y_m}; }

 private:
  // The bitmap file of the kind and library, in the display's size.
  void update_bitmap_file(std::string_view where);

  Mammo_cad_icon_overlay_type cad_type_m = MAMMO_CAD_UNDEFINED;
  std::string cad_library_m;
  int origin_x_m = 0;
  int origin_y_m = 0;
  CRect hit_rect_m{0, 0, -1, -1};
};
