/*
 * Turns the findings of a CAD SR into overlays of one image and routes pointer events to the
 * overlays of the pane under the pointer. Loading runs from the file through the reader to the
 * overlays, with messages written on the way. The event functions find the pane first, then ask
 * its overlays from the newest down until one answers.
 */
#include "viewer/cad_findings.h"

#include <memory>
#include <vector>

#include "cad/mammo_cad_manufact_icon_overlay.h"
#include "cad/mammo_cad_overlay.h"
#include "host/image_attributes.h"
#include "viewer/view_image.h"
#include "viewer/viewer_view.h"

namespace {

const View_pane* pane_at(const Viewer_view& view, int x, int y) {
  for (const View_pane& pane : view.get_panes())
    if (pane.contains(x, y) && pane.image_index_m >= 0) return &pane;
  return nullptr;
}

// The overlays of the pane's image, newest first.
std::vector<QK_Overlay*> newest_first(const Viewer_view& view, const View_pane& pane) {
  std::vector<QK_Overlay*> overlays;
  view.get_overlays(static_cast<unsigned>(pane.image_index_m), overlays);
  return {overlays.rbegin(), overlays.rend()};
}

std::string summary_text(int count) {
  return std::to_string(count) + (count == 1 ? " CAD finding" : " CAD findings");
}

}  // namespace

int add_cad_findings(Viewer_view& view, int image_index, const Cad_sr_contents& contents) {
  // Without a pipeline for the index nothing is added, not even the summary.
  if (view.get_pipeline(image_index) == nullptr) return 0;
  int added = 0;
  for (const Cad_sr_finding& f : contents.findings) {
    const Cad_outline& o = f.outline;
    // A shape the outline lacks goes in as a null pointer, so a finding with only a marker passes
    // null for the lines, the points and the ellipse.
    auto finding = std::make_unique<Mammo_cad_overlay>(
        &view, f.type, f.intent, MAMMO_CAD_DETAIL_ICON, contents.library, f.algorithm, f.version,
        f.value, f.origin.x_m, f.origin.y_m, o.lines.empty() ? nullptr : &o.lines,
        o.points.empty() ? nullptr : &o.points, o.has_ellipse ? &o.centre : nullptr,
        o.has_ellipse ? &o.xradius : nullptr, o.has_ellipse ? &o.yradius : nullptr);
    finding->set_details(f.details);
    if (view.add_overlay(std::move(finding), image_index) != nullptr) ++added;
  }
  // Comes after the loop because its text needs the number of overlays the view accepted. With no
  // finding it is still added and reads "0 CAD findings".
  view.add_overlay(std::make_unique<Mammo_cad_manufact_icon_overlay>(
                       &view, contents.library, summary_text(added), MAMMO_CAD_DETAIL_ICON),
                   image_index);
  return added;
}

bool tooltip_at(Viewer_view& view, int x, int y, std::string& text) {
  const View_pane* pane = pane_at(view, x, y);
  if (pane == nullptr) return false;
  // Overlays take coordinates relative to the pane: surface point (350, 40) in a pane at (300, 0)
  // becomes (50, 40).
  const CPoint point(x - pane->x_m, y - pane->y_m);
  for (QK_Overlay* overlay : newest_first(view, *pane)) {
    CRect area;
    if (overlay->get_mouse_tooltip_text(point, area, text) != 0) return true;
  }
  return false;
}

QK_Overlay* offer_double_click_to_sr_overlays(Viewer_view& view, int x, int y, int button) {
  const View_pane* pane = pane_at(view, x, y);
  if (pane == nullptr) return nullptr;
  for (QK_Overlay* overlay : newest_first(view, *pane)) {
    // The kind is tested first, so an overlay of another kind does not get the click; a zero
    // answer passes it on to the next older one.
    if (overlay->is_sr_overlay() == 0 ||
        overlay->double_click(x - pane->x_m, y - pane->y_m, button, 0, 0, nullptr) == 0)
      continue;
    view.schedule_update(0);
    return overlay;
  }
  return nullptr;
}

int show_cad_sr(Viewer_view& view, int image_index, const std::string& path, std::ostream& out) {
  const View_image* image = view.get_image(image_index);
  if (image == nullptr) return 0;
  // SOP Instance UID: findings on other images are not shown.
  const std::string uid =
      image->get_attribute_text(make_dicom_tag(0x0008, 0x0018), 0, 0).value_or(std::string());
  Cad_sr_contents contents;
  std::string error;
  if (!read_cad_sr(path, uid, contents, error)) {
    out << "cad: " << error << "; no CAD findings shown\n";
    return 0;
  }
  for (const std::string& message : contents.messages) out << "cad: " << message << "\n";
  // Counts the overlays added, while findings_in_document also counts findings left out, so the
  // line may say 2 of 5.
  const int shown = add_cad_findings(view, image_index, contents);
  out << "cad: " << shown << " of " << contents.findings_in_document << " finding(s) of " << path
      << " shown (CAD library \"" << contents.library << "\")\n";
  return shown;
}
