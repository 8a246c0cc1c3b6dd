// Mammo_cad_overlay: one mammography CAD finding, shown as its marker icon
// (detail level 0) or as its outline (detail level 1): a fixed polyline, or
// point or ellipse markers. A double click inside the shown representation
// switches between the two; hovering over it gives a tooltip describing
// the finding. Findings are structured-report overlays: they show whatever
// the view's annotation switches say, are never picked, and store
// themselves (their public save_state()).
//
// The stored record keeps, besides the keys of the shown representation,
// the kind, intent, algorithm, version, value and the chosen detail level,
// and the other representation under the prefix "icon_" or "outline_", so
// that a restored finding is the same finding and still switches.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cad/mammo_cad_base_overlay.h"
#include "cad/mammo_cad_icon_overlay.h"
#include "overlay/overlay.h"

class Mammo_cad_overlay : public QK_Overlay, public Mammo_cad_base_overlay {
 public:
  // The marker at image pixel (ox, oy) with the library's bitmap of the
  // kind; the outline made of `lines`, else of `points`, else the ellipse
  // of `centre` and the radii when all three are given, else none.
  Mammo_cad_overlay(Image_view* view, Mammo_cad_icon_overlay_type type,
                    Mammo_cad_overlay_rendering_intent intent, Mammo_cad_overlay_detail_level level,
                    std::string library, std::string algorithm, std::string version, int value,
                    int ox, int oy, const std::vector<QK_Line>* lines,
                    const std::vector<QK_Point>* points, const QK_Point* centre, const int* xradius,
                    const int* yradius);
  // A finding restored from its stored record.
  Mammo_cad_overlay(Image_view* view, Pipe_overlay* record, Image_pipeline* pipe, int id);
  // For the type registry: an empty finding that restore_state() makes whole.
  Mammo_cad_overlay(Image_view* view, Tagparse* config);
  Mammo_cad_overlay(const Mammo_cad_overlay&) = delete;
  Mammo_cad_overlay& operator=(const Mammo_cad_overlay&) = delete;
  ~Mammo_cad_overlay() override;

  int double_click(int x, int y, int button, int, unsigned int, void*) override;

 protected:
  int pick_test(int x, int y) override;

 public:
  void draw() override;
  void set(Image_display* surface, int x, int y, int width, int height) override;

 protected:
  void save_state(Pipe_overlay* record) const override;

 public:
  // Stores the finding as its owner does (see cad/own_record.h).
  void save_state() const override;

 protected:
  void restore_state(Pipe_overlay* record) override;

 public:
  int get_mouse_tooltip_text(CPoint point, CRect& area, std::string& text) override;

 protected:
  int is_completely_created() const override;

 public:
  void save_state_ex(Pipe_overlay* record) const { save_state(record); }

  Mammo_cad_icon_overlay_type get_cad_type() const { return cad_type_m; }
  Mammo_cad_overlay_rendering_intent get_rendering_intent() const { return rendering_intent_m; }
  const std::string& get_algorithm() const { return algorithm_m; }
  const std::string& get_version() const { return version_m; }
  int get_finding_value() const { return finding_value_m; }
  const Mammo_cad_icon_overlay* get_icon() const { return icon_m.get(); }
  const QK_Overlay* get_outline() const { return outline_m.get(); }
  // What the CAD result says of the finding beyond what it shows (text,
  // one item a line); kept with the finding and stored with it.
  void set_details(std::string details) { details_m = std::move(details); }
  const std::string& get_details() const { return details_m; }

  // The representation drawn at the current detail level, or null.
  QK_Overlay* shown_representation() const;
  // The device rectangle of the representation that takes double clicks
  // and tooltips (corners in order), when there is one.
  std::optional<CRect> hit_rect() const;

 private:
  void write_tooltip_text(std::string& text);
  // The record of the shown representation and the prefixed keys of the
  // other one (mammo_cad_record.cpp).
  void write_representations(Pipe_overlay& record) const;
  void restore_representations(const Pipe_overlay& record);
  void mark_sr_overlays();

  Mammo_cad_icon_overlay_type cad_type_m = MAMMO_CAD_UNDEFINED;
  Mammo_cad_overlay_rendering_intent rendering_intent_m = MAMMO_CAD_RENDERING_UNKNOWN;
  std::string algorithm_m;
  std::string version_m;
  int finding_value_m = 0;
  std::unique_ptr<Mammo_cad_icon_overlay> icon_m;
  std::unique_ptr<QK_Overlay> outline_m;  // Polyline_overlay or Polypoint_overlay
  std::string tooltip_m;                  // built on first use
  std::string details_m;
};
