// Reject_icon_overlay: the badge of a rejected image, for a new or an
// analysed rejection, with a caption.
#pragma once

#include <string>

#include "cad/icon_overlay.h"
#include "cad/mammo_cad_types.h"

class Reject_icon_overlay : public Icon_overlay {
 public:
  Reject_icon_overlay(Image_view* view, Reject_icon_overlay_style style, std::string text);
  // For the type registry: "style" and "text" of a tool configuration.
  Reject_icon_overlay(Image_view* view, Tagparse* config);

  Reject_icon_overlay_style get_reject_icon_style() const { return reject_icon_style_m; }
  // Style 1 and 2 choose their badge; 0 warns and keeps the file; other
  // styles keep it silently.
  void set_reject_icon_style(Reject_icon_overlay_style style);

 private:
  Reject_icon_overlay_style reject_icon_style_m = REJECT_ICON_UNDEFINED;
};
