// Mammo_cad_manufact_icon_overlay: the CAD summary of a mammogram in the
// upper part of the pane: the CAD maker's logo, the density and
// calcification icons with a bracket under them and the findings text, or
// only a warning that the image was not CAD processed. The group stands at
// the left edge, or at the right edge when the image's displayed rightward
// direction is anterior. The host stores it (its public save_state()).
#pragma once

#include <string>

#include "cad/mammo_cad_base_overlay.h"
#include "overlay/overlay.h"

class Mammo_cad_manufact_icon_overlay : public QK_Overlay, public Mammo_cad_base_overlay {
 public:
  // The warning form: no library, no files, not CAD processed.
  Mammo_cad_manufact_icon_overlay(Image_view* view, Mammo_cad_overlay_detail_level level);
  Mammo_cad_manufact_icon_overlay(Image_view* view, std::string library, std::string findings,
                                  Mammo_cad_overlay_detail_level level);
  Mammo_cad_manufact_icon_overlay(Image_view* view, Pipe_overlay* record, Image_pipeline* pipe,
                                  int id);
  // For the type registry: the warning form at detail level 0.
  Mammo_cad_manufact_icon_overlay(Image_view* view, Tagparse* config);

 protected:
  int pick_test(int x, int y) override;

 public:
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;

 public:
  // Stores the summary as its owner does (see cad/own_record.h).
  void save_state() const override;

 protected:
  void restore_state(Pipe_overlay* record) override;
  int is_completely_created() const override;

 public:
  void save_state_ex(Pipe_overlay* record) const { save_state(record); }
  // Stores the surface and viewport and lays the group out.
  void initiate(Image_display* surface, int x, int y, int w, int h);
  // 1 when the displayed rightward direction of the image is anterior.
  int display_on_right();

  const std::string& get_findings() const { return findings_m; }
  int is_not_cad_processed() const { return no_cad_m; }

 protected:
  // The three file names of cad_library_m and the display's size.
  void update_files(std::string_view where);

  std::string cad_library_m;
  std::string manufact_file_m;
  std::string density_file_m;
  std::string calcification_file_m;
  int highres_m = 0;
  std::string findings_m;
  QK_Rectangle manufact_rect_m;
  QK_Rectangle density_rect_m;
  QK_Rectangle calcification_rect_m;
  QK_String text_string_m;
  QK_Line bracket_lines_m[5];
  int extent_m = 0;
  int no_cad_m = 1;
};
