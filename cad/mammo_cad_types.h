// The enumerations of the mammography CAD overlays and the texts their
// stored records use for them. Each has a fixed int underlying type, so a
// value outside the named ones (an unknown kind from a CAD system) is still
// a valid value and is shown as unknown.
#pragma once

#include <string_view>

// Which representation of a finding is shown.
enum Mammo_cad_overlay_detail_level : int {
  MAMMO_CAD_DETAIL_ICON = 0,     // the marker icon
  MAMMO_CAD_DETAIL_OUTLINE = 1,  // the outline (the icon when there is none)
};

// Kind of a finding.
enum Mammo_cad_icon_overlay_type : int {
  MAMMO_CAD_UNDEFINED = 0,
  MAMMO_CAD_DENSITY = 1,
  MAMMO_CAD_CALCIFICATION = 2,
  MAMMO_CAD_CALCIFICATION_CLUSTER = 3,
};

enum Mammo_cad_overlay_rendering_intent : int {
  MAMMO_CAD_RENDERING_REQUIRED = 0,
  MAMMO_CAD_RENDERING_OPTIONAL = 1,
  MAMMO_CAD_NOT_FOR_RENDERING = 2,
  MAMMO_CAD_RENDERING_UNKNOWN = 3,  // what a restored finding without an intent has
};

enum Reject_icon_overlay_style : int {
  REJECT_ICON_UNDEFINED = 0,
  REJECT_ICON_NEW = 1,       // a new rejection
  REJECT_ICON_ANALYZED = 2,  // an analysed rejection
};

// The "cad_type" text of a kind: "undefined", "density", "calcification",
// "cluster", or "" for any other value.
std::string_view cad_type_text(Mammo_cad_icon_overlay_type type);
// The kind of a "cad_type" text (exact, case-sensitive); any other text is
// undefined.
Mammo_cad_icon_overlay_type cad_type_of_text(std::string_view text);
