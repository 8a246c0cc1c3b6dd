/*
 * Represents one CAD finding as either an icon or an outline, both owned by the finding. The
 * detail level selects the child that set() lays out and hit_rect() measures, and a double click
 * inside that rectangle switches between the two. The finding itself draws nothing: it passes its
 * pipe, surface and viewport on to the shown child. The same rectangle decides where the tooltip
 * appears, whose text is composed on first use and then kept.
 */
#include "cad/mammo_cad_overlay.h"

#include <algorithm>

#include "annotation/polyline_overlay.h"
#include "cad/own_record.h"
#include "cad/polypoint_overlay.h"
#include "host/pipe_overlay.h"
#include "overlay/app_text.h"
#include "overlay/overlay_registry.h"

// A finding is stored under the type of its shown representation (and names
// its own type in "owner_type"); the registry restores both as findings.
QK_REGISTER_OVERLAY("mammo_cad_finding", Mammo_cad_overlay)
QK_REGISTER_OVERLAY("mammo_cad_icon", Mammo_cad_overlay)
QK_REGISTER_OVERLAY("annotation_polypoint", Mammo_cad_overlay)

namespace {

// The result is an untranslated text that write_tooltip_text() passes through localize_text();
// unlisted kinds get the default.
const char* type_text(Mammo_cad_icon_overlay_type type) {
  switch (type) {
    case MAMMO_CAD_DENSITY:
      return "Density";
    case MAMMO_CAD_CALCIFICATION:
      return "Calcification";
    case MAMMO_CAD_CALCIFICATION_CLUSTER:
      return "Calcification cluster";
    default:
      return "Unknown finding";
  }
}

const char* intent_text(Mammo_cad_overlay_rendering_intent intent) {
  switch (intent) {
    case MAMMO_CAD_RENDERING_REQUIRED:
      return "Rendering required";
    case MAMMO_CAD_RENDERING_OPTIONAL:
      return "Rendering optional";
    case MAMMO_CAD_NOT_FOR_RENDERING:
      return "No rendering";
    default:
      return "Unknown";
  }
}

// The edges do not count as inside. This also covers an icon that has not been laid out: its (0,
// 0, -1, -1) becomes (-1, -1, 0, 0) in hit_rect(), and no whole number lies strictly between -1
// and 0.
bool strictly_inside(const CRect& rect, int x, int y) {
  return rect.left < x && x < rect.right && rect.top < y && y < rect.bottom;
}

}  // namespace

Mammo_cad_overlay::Mammo_cad_overlay(Image_view* view, Mammo_cad_icon_overlay_type type,
                                     Mammo_cad_overlay_rendering_intent intent,
                                     Mammo_cad_overlay_detail_level level, std::string library,
                                     std::string algorithm, std::string version, int value, int ox,
                                     int oy, const std::vector<QK_Line>* lines,
                                     const std::vector<QK_Point>* points, const QK_Point* centre,
                                     const int* xradius, const int* yradius)
    : QK_Overlay(view, nullptr),
      Mammo_cad_base_overlay(level),
      cad_type_m(type),
      rendering_intent_m(intent),
      algorithm_m(std::move(algorithm)),
      version_m(std::move(version)),
      finding_value_m(value),
      icon_m(std::make_unique<Mammo_cad_icon_overlay>(view, std::move(library), type, ox, oy)) {
  // At most one outline is built, and the first shape given wins: lines before points before the
  // centre with its radii. The last form needs all three pointers; with none of the shapes the
  // finding has just its icon.
  if (lines != nullptr) {
    outline_m = std::make_unique<Polyline_overlay>(view, *lines);
  } else if (points != nullptr) {
    outline_m = std::make_unique<Polypoint_overlay>(view, *points);
  } else if (centre != nullptr && xradius != nullptr && yradius != nullptr) {
    outline_m = std::make_unique<Polypoint_overlay>(view, *centre, *xradius, *yradius);
  }
  // Comes last because it marks the children too, which have to exist by then.
  mark_sr_overlays();
}

Mammo_cad_overlay::Mammo_cad_overlay(Image_view* view, Pipe_overlay* record, Image_pipeline* pipe,
                                     int id)
    : QK_Overlay(view, nullptr), Mammo_cad_base_overlay(MAMMO_CAD_DETAIL_ICON) {
  // Pipe and id are set first, so they are already in place while the record is restored.
  pipe_m = pipe;
  id_m = id;
  restore_state(record);
}

Mammo_cad_overlay::Mammo_cad_overlay(Image_view* view, Tagparse* config)
    : QK_Overlay(view, config), Mammo_cad_base_overlay(MAMMO_CAD_DETAIL_ICON) {
  set_sr_overlay(1);
}

Mammo_cad_overlay::~Mammo_cad_overlay() = default;

void Mammo_cad_overlay::mark_sr_overlays() {
  set_sr_overlay(1);
  if (icon_m != nullptr) icon_m->set_sr_overlay(1);
  if (outline_m != nullptr) outline_m->set_sr_overlay(1);
}

int Mammo_cad_overlay::pick_test(int, int) { return 0; }
void Mammo_cad_overlay::draw() {}
int Mammo_cad_overlay::is_completely_created() const { return 0; }

// An outline level without an outline falls back to the icon, so the finding stays visible. Any
// other level gives null, and set() then shows nothing.
QK_Overlay* Mammo_cad_overlay::shown_representation() const {
  if (detail_level_m == MAMMO_CAD_DETAIL_ICON) return icon_m.get();
  if (detail_level_m == MAMMO_CAD_DETAIL_OUTLINE)
    return outline_m != nullptr ? outline_m.get() : icon_m.get();
  return nullptr;
}

// Gives the rectangle of the icon at icon level, otherwise that of the outline, whichever of the
// two classes it is. The casts give null for a missing outline, which leads on to the icon;
// nullopt is left for a finding with neither.
std::optional<CRect> Mammo_cad_overlay::hit_rect() const {
  CRect rect;
  if (detail_level_m == MAMMO_CAD_DETAIL_ICON && icon_m != nullptr) {
    rect = icon_m->get_hit_rect();
  } else if (const auto* polyline = dynamic_cast<const Polyline_overlay*>(outline_m.get())) {
    rect = polyline->get_hit_rect();
  } else if (const auto* markers = dynamic_cast<const Polypoint_overlay*>(outline_m.get())) {
    rect = markers->get_hit_rect();
  } else if (icon_m != nullptr) {
    rect = icon_m->get_hit_rect();
  } else {
    return std::nullopt;
  }
  // A rotated or mirrored view may give the corners in either order.
  return CRect(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom),
               std::max(rect.left, rect.right), std::max(rect.top, rect.bottom));
}

void Mammo_cad_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  QK_Overlay* shown = shown_representation();
  if (shown == nullptr) return;
  // The pipe must be handed over before set(), because the icon maps its marked point through it
  // during layout and would otherwise stay in the corner.
  shown->set_pipe(pipe_m);
  shown->set(surface, x, y, width, height);
}

int Mammo_cad_overlay::double_click(int x, int y, int button, int, unsigned int, void*) {
  if (button != 1) return 0;
  const std::optional<CRect> rect = hit_rect();
  if (!rect || !strictly_inside(*rect, x, y)) return 0;
  // Icon level and any other level besides outline go to outline; outline goes back to icon. A
  // finding without an outline changes its level too, though it still shows the icon.
  detail_level_m =
      detail_level_m != MAMMO_CAD_DETAIL_OUTLINE ? MAMMO_CAD_DETAIL_OUTLINE : MAMMO_CAD_DETAIL_ICON;
  // The stored record follows the choice.
  dirty();
  return 1;
}

// The area is the whole hit rectangle, so it matches the region that reacts to a double click.
// Both outputs are left untouched when 0 is returned.
int Mammo_cad_overlay::get_mouse_tooltip_text(CPoint point, CRect& area, std::string& text) {
  const std::optional<CRect> rect = hit_rect();
  if (!rect || !strictly_inside(*rect, point.x, point.y)) return 0;
  area = *rect;
  write_tooltip_text(text);
  return 1;
}

void Mammo_cad_overlay::write_tooltip_text(std::string& text) {
  // The text is built while tooltip_m is empty and reused afterwards, so code that changes the
  // type, algorithm, version or intent must also clear tooltip_m. Without an application nothing
  // is built, and a later call can still do it.
  if (tooltip_m.empty() && app_m != nullptr) {
    auto localized = [&](const char* s) { return localize_text(app_m, s); };
    const std::string unknown = localized("Unknown");
    tooltip_m = localized("Mammo CAD finding") + "\n\n" + localized("Type:") + " " +
                localized(type_text(cad_type_m)) + "\n" + localized("Algorithm:") + " " +
                (algorithm_m.empty() ? unknown : algorithm_m) + "\n" + localized("Version:") + " " +
                (version_m.empty() ? unknown : version_m) + "\n" + localized("Rendering Intent:") +
                " " + localized(intent_text(rendering_intent_m));
  }
  text = tooltip_m;
}

void Mammo_cad_overlay::save_state() const {
  // A negative id becomes 0 before the cast to unsigned, which would otherwise turn -1 into the
  // largest value. The overload taking a record fills it, and store_own_record() then stores it
  // for this finding.
  Pipe_overlay record(static_cast<unsigned>(std::max(id_m, 0)));
  save_state(&record);
  store_own_record(*this, record);
}
