/*
 * Maps finding kinds to record texts and back through one table, so both directions agree. A kind
 * outside it, such as 7, is written as empty text and reads back as undefined.
 */
#include "cad/mammo_cad_types.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<Mammo_cad_icon_overlay_type, std::string_view>, 4> type_texts = {{
    {MAMMO_CAD_UNDEFINED, "undefined"},
    {MAMMO_CAD_DENSITY, "density"},
    {MAMMO_CAD_CALCIFICATION, "calcification"},
    {MAMMO_CAD_CALCIFICATION_CLUSTER, "cluster"},
}};

}  // namespace

std::string_view cad_type_text(Mammo_cad_icon_overlay_type type) {
  for (const auto& [value, text] : type_texts)
    if (value == type) return text;
  return {};
}

Mammo_cad_icon_overlay_type cad_type_of_text(std::string_view text) {
  for (const auto& [value, name] : type_texts)
    if (value != MAMMO_CAD_UNDEFINED && name == text) return value;
  return MAMMO_CAD_UNDEFINED;
}
