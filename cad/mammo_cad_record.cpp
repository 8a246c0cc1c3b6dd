// The stored record of a CAD finding.
//
//   "sr" = "1", then the keys of the shown representation as they are
//   ("type" = "mammo_cad_icon", "annotation_polypoint" or
//   "annotation_polyline" and its own keys), then the other representation
//   with its keys prefixed ("icon_type", "icon_ox" ... or "outline_type",
//   "outline_nodes" ...), then the finding's own keys: "owner_type",
//   "detail_level", "cad_type", "rendering_intent", "algorithm", "version",
//   "finding_value" and "details".
//
// Records without the finding's own keys (written before they existed)
// restore as they always did: the detail level from the shown type, an
// unknown kind and intent.
#include <string>
#include <string_view>

#include "annotation/polyline_overlay.h"
#include "cad/mammo_cad_overlay.h"
#include "cad/polypoint_overlay.h"
#include "host/pipe_overlay.h"
#include "host/tagparse.h"
#include "overlay/record_frame.h"
#include "overlay/record_keys.h"

namespace {

// An unprefixed key must not begin with either prefix, since prefixed_part() would then take it
// for a key of the hidden representation.
constexpr std::string_view icon_prefix = "icon_";
constexpr std::string_view outline_prefix = "outline_";
constexpr std::string_view icon_type = "mammo_cad_icon";
constexpr std::string_view polypoint_type = "annotation_polypoint";
constexpr std::string_view polyline_type = "annotation_polyline";

// Only the three part types known here are written; another type leaves the record unchanged. The
// parts' save_state() is protected, hence the public save_state_ex().
void save_representation(QK_Overlay& part, Pipe_overlay& record) {
  if (const auto* icon = dynamic_cast<const Mammo_cad_icon_overlay*>(&part)) {
    icon->save_state_ex(&record);
  } else if (const auto* markers = dynamic_cast<const Polypoint_overlay*>(&part)) {
    markers->save_state_ex(&record);
  } else if (auto* polyline = dynamic_cast<Polyline_overlay*>(&part)) {
    polyline->save_state_ex(&record);
  }
}

void put_prefixed(Pipe_overlay& record, std::string_view prefix, const Pipe_overlay& part) {
  for (const auto& [key, value] : part.entries())
    record.put_value(std::string(prefix) + key, value);
}

// The keys of `record` that begin with `prefix`, without it.
Pipe_overlay prefixed_part(const Pipe_overlay& record, std::string_view prefix, unsigned id) {
  Pipe_overlay part(id);
  // A key shorter than the prefix never matches, as substr() just returns the whole key. With
  // "icon_", "icon_ox" becomes "ox", while "outline_type" and "type" are passed over.
  for (const auto& [key, value] : record.entries())
    if (std::string_view(key).substr(0, prefix.size()) == prefix)
      part.put_value(std::string_view(key).substr(prefix.size()), value);
  return part;
}

// Undoes the make_tp_secure_s() encoding applied by save_state(); an absent key gives an empty
// string.
std::string text_key(const Pipe_overlay& record, std::string_view key) {
  const char* text = record.get_value(key);
  return text != nullptr ? Tagparse::restore_tp_secure_s(text) : std::string();
}

// A new outline of the stored type, or null.
std::unique_ptr<QK_Overlay> make_outline(std::string_view type, Image_view* view) {
  if (type == polypoint_type) return std::make_unique<Polypoint_overlay>(view);
  if (type == polyline_type) return std::make_unique<Polyline_overlay>(view, nullptr);
  return nullptr;
}

}  // namespace

void Mammo_cad_overlay::write_representations(Pipe_overlay& record) const {
  QK_Overlay* shown = shown_representation();
  if (shown != nullptr) save_representation(*shown, record);
  const std::pair<QK_Overlay*, std::string_view> parts[] = {{icon_m.get(), icon_prefix},
                                                            {outline_m.get(), outline_prefix}};
  // Both representations write a "type" key, so the hidden one is saved to a record of its own and
  // copied over with prefixes. With the icon shown and dots hidden, "type" is "mammo_cad_icon" and
  // "outline_type" is "annotation_polypoint".
  for (const auto& [part, prefix] : parts) {
    if (part == nullptr || part == shown) continue;
    Pipe_overlay keys;
    save_representation(*part, keys);
    put_prefixed(record, prefix, keys);
  }
}

void Mammo_cad_overlay::save_state(Pipe_overlay* record) const {
  if (!record_to_save(record, "Mammo_cad_overlay::save_state")) return;
  record->put_value("sr", "1");
  write_representations(*record);
  record->put_value("owner_type", "mammo_cad_finding");
  record->put_value("detail_level", int_text(detail_level_m));
  record->put_value("cad_type", cad_type_text(cad_type_m));
  record->put_value("rendering_intent", int_text(rendering_intent_m));
  record->put_value("algorithm", Tagparse::make_tp_secure_s(algorithm_m));
  record->put_value("version", Tagparse::make_tp_secure_s(version_m));
  record->put_value("finding_value", int_text(finding_value_m));
  // Leaving the key out loses nothing: text_key() turns an absent key back into an empty string.
  if (!details_m.empty()) record->put_value("details", Tagparse::make_tp_secure_s(details_m));
}

void Mammo_cad_overlay::restore_representations(const Pipe_overlay& record) {
  const unsigned id = static_cast<unsigned>(id_m);
  // The part gets the finding's pipeline and id before it reads its keys. It works on a copy
  // because restore_state_ex() takes a mutable record and the id is set on it.
  auto restore = [&](QK_Overlay& part, const Pipe_overlay& keys) {
    Pipe_overlay own = keys;
    own.set_id(id);
    part.set_pipe(pipe_m);
    part.set_id(id_m);
    part.restore_state_ex(&own);
  };
  const char* type = record.get_value("type");
  const std::string_view shown = type != nullptr ? type : "";
  if (shown == icon_type) {
    detail_level_m = MAMMO_CAD_DETAIL_ICON;
    icon_m = std::make_unique<Mammo_cad_icon_overlay>(im_view_m);
    // An unknown or absent type makes make_outline() return null, which leaves outline_m empty and
    // the detail level as restore_state() set it.
    restore(*icon_m, record);
  } else if ((outline_m = make_outline(shown, im_view_m)) != nullptr) {
    detail_level_m = MAMMO_CAD_DETAIL_OUTLINE;
    restore(*outline_m, record);
  }
  const Pipe_overlay icon_keys = prefixed_part(record, icon_prefix, id);
  const char* hidden_icon = icon_keys.get_value("type");
  // The shown representation wins: prefixed icon keys are used only when no icon was restored
  // above. The type is checked first, so incomplete keys do not create an icon.
  if (icon_m == nullptr && hidden_icon != nullptr && hidden_icon == icon_type) {
    icon_m = std::make_unique<Mammo_cad_icon_overlay>(im_view_m);
    restore(*icon_m, icon_keys);
  }
  const Pipe_overlay outline_keys = prefixed_part(record, outline_prefix, id);
  const char* hidden_outline = outline_keys.get_value("type");
  // The assignment is reached only while outline_m is null, so it cannot replace a shown outline;
  // an unknown type leaves it null.
  if (outline_m == nullptr && hidden_outline != nullptr &&
      (outline_m = make_outline(hidden_outline, im_view_m)) != nullptr)
    restore(*outline_m, outline_keys);
}

void Mammo_cad_overlay::restore_state(Pipe_overlay* record) {
  if (!record_to_restore(record, "Mammo_cad_overlay::restore_state")) return;
  // Restoring may run on a finding already in use, so earlier values are dropped first. The
  // tooltip goes too, because it is built once from them.
  detail_level_m = MAMMO_CAD_DETAIL_ICON;
  cad_type_m = MAMMO_CAD_UNDEFINED;
  rendering_intent_m = MAMMO_CAD_RENDERING_UNKNOWN;
  finding_value_m = 0;
  icon_m.reset();
  outline_m.reset();
  tooltip_m.clear();
  restore_representations(*record);

  int value = 0;
  // Must follow restore_representations(), which derives the level from the shown type. A finding
  // at outline level without an outline is stored as an icon; the key brings back level 1.
  if (read_optional_int_key(*record, "detail_level", value))
    detail_level_m = static_cast<Mammo_cad_overlay_detail_level>(value);
  if (const char* type = record->get_value("cad_type")) cad_type_m = cad_type_of_text(type);
  // Values outside 0 to 2 leave the intent unknown, as set above; a stored 3 therefore also ends
  // as unknown.
  if (read_optional_int_key(*record, "rendering_intent", value) &&
      value >= MAMMO_CAD_RENDERING_REQUIRED && value <= MAMMO_CAD_NOT_FOR_RENDERING)
    rendering_intent_m = static_cast<Mammo_cad_overlay_rendering_intent>(value);
  read_optional_int_key(*record, "finding_value", finding_value_m);
  algorithm_m = text_key(*record, "algorithm");
  version_m = text_key(*record, "version");
  details_m = text_key(*record, "details");
  // Comes last because the icon and outline are new objects by now, and marks set on the earlier
  // ones are gone.
  mark_sr_overlays();
}
