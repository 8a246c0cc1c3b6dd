/*
 * Builds a DICOM presentation state from a displayed scene: how the image is shown, plus its
 * figures as graphic and text objects. An image dataset made from the scene is attached to a DCMTK
 * presentation state, which then receives the display settings and, figure by figure, the layers
 * and objects. The result is written to the output dataset, and only there are the character set,
 * laterality and frame numbers added. Any refusal by DCMTK ends the export with an error, whereas
 * a shortened text only adds a note.
 */
#include "interop/gsps_export.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmpstat/dvpsgr.h>
#include <dcmtk/dcmpstat/dvpstat.h>
#include <dcmtk/dcmpstat/dvpstx.h>

#include <algorithm>
#include <cstdlib>

#include "interop/figure_records.h"
#include "interop/gsps_reader.h"
#include "interop/image_dataset.h"
#include "interop/view_presentation.h"
#include "interop/view_scene.h"
#include "viewer/text_encoding.h"
#include "viewer/view_image.h"

namespace {

// A stored index names a whole pixel, and pixel 10 covers 10 up to 11, so its centre is 10.5.
Image_position centre_of(const QK_Point& p) { return {p.x_m + 0.5, p.y_m + 0.5}; }

std::vector<Image_position> centres(const std::vector<QK_Point>& points) {
  std::vector<Image_position> out;
  for (const QK_Point& p : points) out.push_back(centre_of(p));
  return out;
}

// What the points mean depends on the type: vertices for a polyline, centre and rim for a circle,
// the ends of both axes for an ellipse.
struct Graphic {
  DVPSGraphicType type;
  std::vector<Image_position> points;
};

// The graphic objects of a figure, in the order they are written.
std::vector<Graphic> graphics_of(const Scene_figure& item) {
  const Figure& f = item.figure;
  const std::vector<QK_Point>& p = f.points;
  switch (f.kind) {
    case Figure_kind::line:
    case Figure_kind::distance:
    case Figure_kind::polyline:
      return {{DVPST_polyline, centres(p)}};
    case Figure_kind::arrow: {
      // As drawn: the shaft to the head's base, the head a closed triangle.
      const std::vector<Image_position>& h = item.arrow_head;
      // Without a complete head the arrow falls back to a plain line from tail to tip. Otherwise
      // h[3] is where the shaft ends and h[0] to h[2] are the corners of the triangle.
      if (h.size() != 4) return {{DVPST_polyline, centres(p)}};
      return {{DVPST_polyline, {centre_of(p[0]), h[3]}},
              {DVPST_polyline, {h[0], h[1], h[2], h[0]}}};
    }
    case Figure_kind::region: {
      std::vector<Image_position> closed = centres(p);
      // The figure does not repeat its first vertex, so the closing edge has to be added here.
      if (!closed.empty()) closed.push_back(closed.front());
      return {{DVPST_polyline, closed}};
    }
    case Figure_kind::circle:
    case Figure_kind::stat_circle:
      // Centre and rim point both move by half a pixel, which leaves the radius unchanged.
      return {{DVPST_circle, centres(p)}};
    case Figure_kind::ellipse: {
      const Image_position c = centre_of(p[0]);
      // Points (100, 80) and (130, 100) give radii 30 and 20: the horizontal axis runs from 70.5
      // to 130.5 at y 80.5, the vertical one from 60.5 to 100.5 at x 100.5. The horizontal axis is
      // longer and goes first.
      const double rx = p[1].x_m - p[0].x_m;
      const double ry = p[1].y_m - p[0].y_m;
      const Image_position horizontal[2] = {{c.x - rx, c.y}, {c.x + rx, c.y}};
      const Image_position vertical[2] = {{c.x, c.y - ry}, {c.x, c.y + ry}};
      // The major axis comes first.
      if (rx >= ry)
        return {{DVPST_ellipse, {horizontal[0], horizontal[1], vertical[0], vertical[1]}}};
      return {{DVPST_ellipse, {vertical[0], vertical[1], horizontal[0], horizontal[1]}}};
    }
    case Figure_kind::point:
      return {{DVPST_point, centres(p)}};
    case Figure_kind::angle:
      // Two separate polylines, since a single one would also draw a line from the end of the
      // first leg to the start of the second.
      return {{DVPST_polyline, {centre_of(p[0]), centre_of(p[1])}},
              {DVPST_polyline, {centre_of(p[2]), centre_of(p[3])}}};
    case Figure_kind::text:
      break;
  }
  return {};
}

// The figure's text and where it is anchored, if it has one.
bool text_of(const Figure& f, std::string& text, Image_position& anchor) {
  // An annotation is anchored at its own point, a measurement at its label. A measurement whose
  // label has no place yet is exported without its text, and an empty text counts as none.
  if (f.kind == Figure_kind::text) {
    text = f.text;
    anchor = centre_of(f.points[0]);
  } else if (is_measurement(f.kind) && f.label) {
    text = f.text;
    anchor = centre_of(*f.label);
  } else {
    return false;
  }
  return !text.empty();
}

// Creates a type's layer on first use, so the file holds no layers without figures. An unknown
// name yields an index beyond the layer count, which is what the comparison tests. 0xffff is the
// top of the 16-bit grey range, white.
size_t layer_index(DVPresentationState& ps, const Figure_type& type) {
  size_t index = ps.getGraphicLayerIndex(type.layer);
  if (index < ps.getNumberOfGraphicLayers()) return index;
  ps.addGraphicLayer(type.layer, type.layer_description);
  index = ps.getGraphicLayerIndex(type.layer);
  ps.setGraphicLayerRecommendedDisplayValueGray(index, 0xffff);
  return index;
}

bool add_figure(DVPresentationState& ps, const Scene_figure& item, std::vector<std::string>& notes,
                std::string& error) {
  const Figure_type* type = figure_type_of(item.figure.type);
  // A type without a DICOM form is skipped without an error, so that one such overlay does not
  // stop the export.
  if (type == nullptr) return true;
  const size_t layer = layer_index(ps, *type);
  for (const Graphic& g : graphics_of(item)) {
    DVPSGraphicObject* object = ps.addGraphicObject(layer, DVPSB_currentImage);
    // Coordinates are laid out as x, y, x, y, while setData is given the number of points, half
    // the number of floats.
    std::vector<Float32> data;
    for (const Image_position& p : g.points) {
      data.push_back(static_cast<Float32>(p.x));
      data.push_back(static_cast<Float32>(p.y));
    }
    if (object == nullptr || object->setData(g.points.size(), data.data(), DVPSA_pixels).bad() ||
        object->setGraphicType(g.type).bad() || object->setFilled(OFFalse).bad()) {
      error = "DCMTK refuses a graphic object of overlay " + std::to_string(item.record_id);
      return false;
    }
  }
  std::string text;
  Image_position anchor;
  if (!text_of(item.figure, text, anchor)) return true;
  std::string utf8 = windows1252_to_utf8(text);
  if (utf8.size() > max_gsps_text) {
    utf8.resize(max_gsps_text);
    // Continuation bytes have the form 10xxxxxx and are removed first, then the lead byte they
    // belonged to. If the cut leaves E2 82 of a three-byte character, 82 goes here and E2 in the
    // step below.
    while (!utf8.empty() && (static_cast<unsigned char>(utf8.back()) & 0xc0) == 0x80)
      utf8.pop_back();  // no half characters
    if (!utf8.empty() && static_cast<unsigned char>(utf8.back()) >= 0xc0) utf8.pop_back();
    notes.push_back("the text of overlay " + std::to_string(item.record_id) + " is cut to " +
                    std::to_string(max_gsps_text) + " bytes");
  }
  DVPSTextObject* object = ps.addTextObject(layer, DVPSB_currentImage);
  if (object == nullptr || object->setText(utf8.c_str()).bad() ||
      object->setAnchorPoint(anchor.x, anchor.y, DVPSA_pixels, OFFalse).bad()) {
    error = "DCMTK refuses the text of overlay " + std::to_string(item.record_id);
    return false;
  }
  return true;
}

// Each step runs only if the ones before it succeeded, so the error text names the first failure.
// A rotation other than 90, 180 or 270 is treated as 0.
bool set_display(DVPresentationState& ps, const Presentation_settings& s, std::string& error) {
  // The area first, as if unturned: DCMTK turns it with the image.
  OFCondition status = ps.setImageRelativeDisplayedArea(DVPSD_scaleToFit, s.left, s.top, s.right,
                                                        s.bottom, 1.0, DVPSB_currentImage);
  DVPSRotationType rotation = DVPSR_0_deg;
  if (s.rotation == 90) rotation = DVPSR_90_deg;
  if (s.rotation == 180) rotation = DVPSR_180_deg;
  if (s.rotation == 270) rotation = DVPSR_270_deg;
  if (status.good()) status = ps.setRotation(rotation);
  if (status.good()) status = ps.setFlip(s.flip ? OFTrue : OFFalse);
  // Without a window none is set. A width below 1 is raised to 1, the smallest DICOM allows for a
  // linear window.
  if (status.good() && s.has_window)
    status = ps.setVOIWindow(s.window_center, std::max(s.window_width, 1.0), nullptr,
                             DVPSB_currentImage);
  if (status.bad()) error = std::string("DCMTK refuses the view's display (") + status.text() + ")";
  return status.good();
}

// Every reference to the image names its frame (DCMTK attached one frame).
void add_frame_numbers(DcmItem& dataset, const Image_identity& id) {
  if (id.frame_number <= 0) return;
  DcmStack stack;
  // The search resumes after the previous hit and descends into nested sequences. Element 1 of the
  // stack is the item around the UID found; comparing the UID leaves references to other objects
  // untouched.
  while (dataset.search(DCM_ReferencedSOPInstanceUID, stack, ESM_afterStackTop, OFTrue).good()) {
    auto* item = dynamic_cast<DcmItem*>(stack.elem(1));
    OFString uid;
    if (item != nullptr && item->findAndGetOFString(DCM_ReferencedSOPInstanceUID, uid).good() &&
        uid == id.sop_instance_uid.c_str())
      item->putAndInsertString(DCM_ReferencedFrameNumber, std::to_string(id.frame_number).c_str());
  }
}

}  // namespace

bool export_presentation_state(const View_scene& scene, const Gsps_export_options& options,
                               DcmFileFormat& file, std::vector<std::string>& notes,
                               std::string& error) {
  DcmFileFormat image_file;
  DcmDataset& image = *image_file.getDataset();
  if (!make_scene_image_dataset(scene, true, image, error)) return false;

  DVPresentationState ps;
  OFCondition status = ps.createFromImage(image, DVPSO_ignoreOverlays, DVPSV_ignoreVOI, OFFalse);
  // OFFalse leaves the ownership of the dataset with image_file, which therefore has to outlive
  // the attachment.
  if (status.good()) status = ps.attachImage(&image, OFFalse);
  if (status.bad()) {
    error =
        std::string("DCMTK cannot make a presentation state of the image (") + status.text() + ")";
    return false;
  }
  ps.setPresentationLabel("ANNOTATIONS");
  ps.setPresentationDescription("Annotations and measurements");
  if (!options.creator.empty())
    ps.setPresentationCreatorsName(windows1252_to_utf8(options.creator).c_str());
  // The settings come from the live pipe of the scene, so the file shows the view as it stands at
  // the moment of export.
  if (!set_display(ps, presentation_of_pipe(*scene.pipe), error)) return false;
  for (const Scene_figure& item : scene.figures)
    if (!add_figure(ps, item, notes, error)) return false;

  DcmDataset& out = *file.getDataset();
  // OFTrue gives the object a new SOP Instance UID at each export. The image is detached before
  // the status is checked, so this happens on failure too.
  status = ps.write(out, OFTrue);
  ps.detachImage();
  if (status.bad()) {
    error = std::string("DCMTK cannot write the presentation state (") + status.text() + ")";
    return false;
  }
  // The texts are UTF-8.
  out.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
  // The series of the presentation state names the side of a paired body
  // part as the image does (empty: not known).
  out.putAndInsertString(DCM_Laterality, scene.image->facts().laterality_m.c_str());
  // This has to follow the write, because it searches the finished dataset for the references.
  add_frame_numbers(out, image_identity(*scene.image));
  return true;
}
