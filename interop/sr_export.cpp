/*
 * Writes the measurements of one view into a DICOM structured report. export_measurement_report
 * first makes a data set of the image without pixels, which feeds the image library and, at the
 * end, the patient and study attributes. Each measuring figure then becomes a group through
 * add_group, where a Group_writer ties every number to the figure's outlines and the image, and
 * keeps the DCMTK error text for the way back up. The finished template is handed to a
 * DSRDocument, and the caller's file is touched only once all of this has succeeded.
 */
#include "interop/sr_export.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmsr/cmr/tid1500.h>
#include <dcmtk/dcmsr/codes/dcm.h>
#include <dcmtk/dcmsr/codes/ucum.h>
#include <dcmtk/dcmsr/dsrdoc.h>

#include <optional>

#include "interop/dicom_output.h"
#include "interop/image_dataset.h"
#include "interop/spacing_note.h"
#include "interop/sr_quantities.h"
#include "interop/view_scene.h"
#include "viewer/text_encoding.h"
#include "viewer/view_image.h"
#include "viewer/viewer_pipeline.h"

namespace {

using Group = TID1500_MeasurementReport::TID1501_Measurements;
using Value = CMR_SRNumericMeasurementValueWithUnits<CMR_CID7181>;

const DcmTagKey patient_and_study_tags[] = {
    DCM_PatientName, DCM_PatientID,       DCM_IssuerOfPatientID, DCM_PatientBirthDate,
    DCM_PatientSex,  DCM_StudyDate,       DCM_StudyTime,         DCM_ReferringPhysicianName,
    DCM_StudyID,     DCM_AccessionNumber, DCM_StudyDescription,
};

// The outline a measurement is inferred from, and the image it lies on.
struct Source {
  // Refilled for each figure, while `image` is set once for the whole export.
  std::vector<DSRSpatialCoordinatesValue> outlines;
  DSRImageReferenceValue image;
};

DSRSpatialCoordinatesValue outline(DSRTypes::E_GraphicType type,
                                   const std::vector<QK_Point>& points, bool closed) {
  DSRSpatialCoordinatesValue value(type);
  // Overlay points have whole numbers at pixel centres, whereas DICOM's image coordinates have
  // them at pixel edges, hence the half pixel: point (10, 20) is written as 10.5\20.5.
  for (const QK_Point& p : points)
    value.getGraphicDataList().addItem(static_cast<Float32>(p.x_m + 0.5),
                                       static_cast<Float32>(p.y_m + 0.5));
  // DICOM marks a polyline as closed by an equal first and last point, so a triangle is written
  // with four points.
  if (closed && !points.empty())
    value.getGraphicDataList().addItem(static_cast<Float32>(points[0].x_m + 0.5),
                                       static_cast<Float32>(points[0].y_m + 0.5));
  return value;
}

std::vector<DSRSpatialCoordinatesValue> outlines_of(const Figure& f) {
  const std::vector<QK_Point>& p = f.points;
  switch (f.kind) {
    case Figure_kind::distance:
      return {outline(DSRTypes::GT_Polyline, p, false)};
    case Figure_kind::angle:
      // An angle lies between two separate lines, points 0 to 1 and 2 to 3, so the figure must
      // hold at least four points; nothing here checks the number.
      return {outline(DSRTypes::GT_Polyline, {p[0], p[1]}, false),
              outline(DSRTypes::GT_Polyline, {p[2], p[3]}, false)};
    case Figure_kind::region:
      return {outline(DSRTypes::GT_Polyline, p, true)};
    case Figure_kind::stat_circle:
      // DICOM's circle is two points, the centre and then one on the circumference, so the figure
      // must hold its points in that order.
      return {outline(DSRTypes::GT_Circle, p, false)};
    default:
      return {};
  }
}

// Adds numbers and comments to one measurement group. It keeps references to the group and the
// source, so both must outlive it, and the source's outlines must be those of the current figure
// before add() is called.
class Group_writer {
 public:
  Group_writer(Group& group, const Source& source) : group_m(group), source_m(source) {}

  // One numeric measurement, with its derivation when given; a value the
  // overlay could not make is written as unknown.
  bool add(const DSRCodedEntryValue& name, std::optional<double> value,
           const DSRCodedEntryValue& unit, const DSRCodedEntryValue* derivation) {
    Value number(CMR_CID42::ValueUnknown);
    if (value) {
      number = Value(decimal_string(*value).c_str(), CMR_CID7181(unit), OFFalse);
      number.setFloatingPointRepresentation(*value, OFFalse);
    }
    OFCondition status = group_m.addMeasurement(CMR_CID7469(name), number, OFFalse);
    // getMeasurement() gives the measurement added last, so the derivation and the outlines can be
    // attached only after addMeasurement has succeeded.
    if (status.good() && derivation != nullptr)
      status = group_m.getMeasurement().setDerivation(CMR_CID7464(*derivation), OFFalse);
    for (const DSRSpatialCoordinatesValue& o : source_m.outlines)
      if (status.good())
        status = group_m.getMeasurement().addSpatialCoordinates(CODE_DCM_ImageRegion, o,
                                                                source_m.image, OFFalse);
    if (status.bad()) error_m = status.text();
    return status.good();
  }
  bool comment(const std::string& text) {
    const OFCondition status = group_m.addQualitativeEvaluation(
        DSRCodedEntryValue(CODE_DCM_Comment), OFString(text.c_str()), OFFalse);
    if (status.bad()) error_m = status.text();
    return status.good();
  }
  const std::string& error() const { return error_m; }

 private:
  Group& group_m;
  const Source& source_m;
  std::string error_m;
};

bool add_size(Group_writer& w, const Scene_figure& item, const Viewer_pipeline& pipe,
              const DSRCodedEntryValue& name, const char* unit_name,
              const DSRCodedEntryValue& unit) {
  double value = 0.0;
  const Spacing_measurements& m = item.values.size;
  std::optional<double> shown;
  // Without calibration `shown` stays empty: the size is written as unknown, and the comment after
  // it says why. `unit_name` goes into that comment and `unit` into the coded value, so the two
  // must name the same unit.
  if (main_reading(m, value)) shown.emplace(value);
  return w.add(name, shown, unit, nullptr) && w.comment(spacing_note(pipe, m, unit_name));
}

bool add_statistics(Group_writer& w, const Scene_figure& item, const Pixel_quantity& q,
                    const Shown_values& shown) {
  const std::optional<Pixel_stats>& s = item.values.statistics;
  // Picks one field of the statistics, or nothing when there are none, so the same numbers are
  // written either way, as unknown in the second case.
  auto v = [&s](double Pixel_stats::*field) {
    return s ? std::optional<double>((*s).*field) : std::nullopt;
  };
  const Statistic_codes& c = statistic_codes();
  bool ok = true;
  if (shown.minimum_maximum)
    ok = w.add(q.name, v(&Pixel_stats::minimum), q.unit, &c.minimum) &&
         w.add(q.name, v(&Pixel_stats::maximum), q.unit, &c.maximum);
  // All the pixel value statistics share the name q.name, and only the derivation code tells mean
  // from deviation.
  ok = ok && w.add(q.name, v(&Pixel_stats::mean), q.unit, &c.mean) &&
       w.add(q.name, v(&Pixel_stats::deviation), q.unit, &c.deviation);
  if (ok && shown.total_count) {
    std::optional<double> count;
    if (s) count.emplace(static_cast<double>(s->count));
    // The count of pixels is not a pixel value, so it has its own name and unit and needs no
    // derivation.
    ok = w.add(q.name, v(&Pixel_stats::total), q.unit, &c.total) &&
         w.add(c.pixel_count, count, c.pixels, nullptr);
  }
  // Exactly one comment closes the group's statistics: the figure's own text when they are
  // missing, or the note on the rescale when they are there.
  if (ok && !s) ok = w.comment("the statistics could not be made: " + item.figure.text);
  if (ok && s) ok = w.comment(q.note);
  return ok;
}

bool add_group(TID1500_MeasurementReport& report, const Scene_figure& item, const View_scene& scene,
               const Image_identity& id, const Source& source, std::string& error) {
  OFCondition status = report.addIndividualMeasurements(OFFalse);
  // This returns the group just added, so it has to follow addIndividualMeasurements.
  Group& group = report.getIndividualMeasurements();
  const std::string tracking = item.figure.type + " " + std::to_string(item.record_id);
  if (status.good()) status = group.setTrackingIdentifier(tracking.c_str());
  // The UID is derived from the image, the frame and the record, which keeps it the same between
  // exports. The frame number separates records of equal number on different frames; record 7 of a
  // single-frame image ends in "/0/7".
  if (status.good())
    status = group.setTrackingUniqueIdentifier(derived_uid(id.sop_instance_uid + "/" +
                                                           std::to_string(id.frame_number) + "/" +
                                                           std::to_string(item.record_id))
                                                   .c_str());
  if (status.bad()) {
    error = status.text();
    return false;
  }
  Group_writer w(group, source);
  const Shown_values shown = shown_values(item.figure.type);
  const Figure_kind kind = item.figure.kind;
  bool ok = true;
  if (kind == Figure_kind::distance) {
    ok = add_size(w, item, *scene.pipe, CMR_CID7469(CMR_CID7469::Length), "mm",
                  DSRCodedEntryValue(CODE_UCUM_Millimeter));
  } else if (kind == Figure_kind::angle) {
    ok = w.add(DSRCodedEntryValue(CODE_DCM_Angle), item.values.angle,
               DSRCodedEntryValue(CODE_UCUM_Degrees), nullptr);
  } else {
    const bool calibrated = item.values.size.state != NOT_CALIBRATED;
    // An uncalibrated area is dropped when statistics will fill the group anyway, as for
    // measure_nm_stat_area. For measure_area it is the only value, so it is written as unknown to
    // keep the group from being empty.
    if (shown.area && (calibrated || !shown.statistics))
      ok = add_size(w, item, *scene.pipe, CMR_CID7469(CMR_CID7469::Area), "mm2",
                    CMR_CID7181(CMR_CID7181::SquareMillimeter));
    if (ok && shown.statistics) ok = add_statistics(w, item, pixel_quantity(*scene.image), shown);
  }
  if (!ok) error = w.error();
  return ok;
}

void copy_patient_and_study(DcmItem& from, DcmItem& to) {
  for (const DcmTagKey& key : patient_and_study_tags) {
    OFString value;
    // Takes all values of the attribute, and leaves `to` as it is for tags the image lacks.
    if (from.findAndGetOFStringArray(key, value).good()) to.putAndInsertString(key, value.c_str());
  }
}

}  // namespace

bool export_measurement_report(const View_scene& scene, const Sr_export_options& options,
                               DcmFileFormat& file, std::vector<std::string>& notes,
                               std::string& error) {
  DcmFileFormat image_file;
  DcmDataset& image = *image_file.getDataset();
  if (!make_scene_image_dataset(scene, false, image, error)) return false;
  const Image_identity id = image_identity(*scene.image);

  TID1500_MeasurementReport report(CMR_CID7021::ImagingMeasurementReport);
  OFCondition status = report.setLanguage(CID5000_Languages::English);
  // The name is converted because the document is declared as UTF-8 below. An empty name adds no
  // person observer.
  if (status.good() && !options.observer.empty())
    status = report.getObservationContext().addPersonObserver(
        windows1252_to_utf8(options.observer).c_str(), "", CID7452_OrganizationalRoles(),
        CID7453_PerformingRoles(), OFFalse);
  if (status.good()) status = report.addProcedureReported(imaging_procedure(), OFFalse);
  // The library, its group and the entry are nested, so they must be made in this order.
  if (status.good()) status = report.getImageLibrary().createNewImageLibrary();
  if (status.good()) status = report.getImageLibrary().addImageGroup();
  if (status.good())
    status =
        report.getImageLibrary().addImageEntry(image, TID1600_ImageLibrary::withAllDescriptors,
                                               TID1600_ImageLibrary::ConceptNameList(), OFFalse);
  if (status.bad()) {
    error = std::string("DCMTK refuses the report's header (") + status.text() + ")";
    return false;
  }

  Source source;
  source.image = DSRImageReferenceValue(id.sop_class_uid.c_str(), id.sop_instance_uid.c_str());
  // The frame list is left empty for a single-frame image, where the reference means the whole
  // image.
  if (id.frame_number > 0)
    source.image.getFrameList().addItem(static_cast<Sint32>(id.frame_number));
  int groups = 0;
  for (const Scene_figure& item : scene.figures) {
    if (!is_measurement(item.figure.kind)) continue;
    source.outlines = outlines_of(item.figure);
    // One refused figure ends the export, and `file` has not been written to at this point.
    if (!add_group(report, item, scene, id, source, error)) {
      error = "DCMTK refuses the measurement of overlay " + std::to_string(item.record_id) + " (" +
              error + ")";
      return false;
    }
    ++groups;
  }
  // This is a note and not an error: the report is still written, with its header and image
  // library.
  if (groups == 0) notes.push_back("the image has no measurement: the report holds none");

  DSRDocument doc;
  status = doc.setTreeFromRootTemplate(report, OFTrue);
  // The report joins the image's study, under a series of its own.
  if (status.good()) status = doc.createNewSeriesInStudy(id.study_instance_uid.c_str());
  if (status.good()) status = doc.setSpecificCharacterSetType(DSRTypes::CS_UTF8);
  if (status.good()) status = doc.setManufacturer("liboverlay");
  // Lists the image as evidence, which DICOM requires for the instances that a report's content
  // refers to.
  if (status.good())
    status = doc.getCurrentRequestedProcedureEvidence().addItem(
        id.study_instance_uid.c_str(), id.series_instance_uid.c_str(), id.sop_class_uid.c_str(),
        id.sop_instance_uid.c_str());
  if (status.good()) status = add_private_coding_scheme(doc);
  if (status.good()) status = doc.write(*file.getDataset());
  if (status.bad()) {
    error = std::string("DCMTK cannot write the report (") + status.text() + ")";
    return false;
  }
  // Must come after doc.write, so that the image's values replace what the document wrote for
  // these tags. The image's texts are already UTF-8, as the report declares.
  copy_patient_and_study(image, *file.getDataset());
  return true;
}
