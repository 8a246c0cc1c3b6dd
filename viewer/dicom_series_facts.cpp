/*
 * Copies values from a DCMTK data set into Dicom_image_facts. Top-level values are read first; for
 * multi-frame files the caller's facts are then overlaid with the shared functional group and
 * after that with each frame's own group, so the most specific value wins. A value that is missing
 * or unusable in a group leaves the one from the level above standing.
 */
#include "viewer/dicom_series_facts.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cmath>

namespace {

std::string text_of(DcmItem* item, const DcmTagKey& tag, unsigned long index = 0) {
  OFString text;
  if (item->findAndGetOFString(tag, text, index).bad()) return {};
  return text.c_str();
}

// `value` is written only on success, so a caller's default or earlier value survives a missing,
// unreadable or non-finite number.
bool number_of(DcmItem* item, const DcmTagKey& tag, unsigned long index, double& value) {
  Float64 v = 0.0;
  if (item->findAndGetFloat64(tag, v, index).bad() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool vector_of(DcmItem* item, const DcmTagKey& tag, unsigned long first, Vector& out) {
  // Collected in a local array first, so `out` stays as it was when one of the three numbers
  // fails.
  double v[3];
  for (unsigned long i = 0; i < 3; ++i)
    if (!number_of(item, tag, first + i, v[i])) return false;
  out = Vector(v[0], v[1], v[2]);
  return true;
}

// The first item of a macro's sequence in a functional group item, or null.
DcmItem* macro(DcmItem* group, const DcmTagKey& sequence) {
  DcmItem* item = nullptr;
  if (group == nullptr || group->findAndGetSequenceItem(sequence, item, 0).bad()) return nullptr;
  return item;
}

// Applies the values of one functional group item (shared or per frame).
void apply_group(DcmItem* group, Dicom_image_facts& facts) {
  // vector_of runs first and overwrites the position only on success; the second operand then
  // keeps the flag true for a position inherited from the file or the shared group.
  if (DcmItem* position = macro(group, DCM_PlanePositionSequence))
    facts.geometry_m.has_position_m =
        vector_of(position, DCM_ImagePositionPatient, 0, facts.geometry_m.position_m) ||
        facts.geometry_m.has_position_m;
  if (DcmItem* orientation = macro(group, DCM_PlaneOrientationSequence)) {
    Vector row;
    Vector column;
    // Image Orientation holds six numbers: 0 to 2 are the row direction, 3 to 5 the column
    // direction. They are stored as a pair or not at all, so a new row never meets an old column.
    if (vector_of(orientation, DCM_ImageOrientationPatient, 0, row) &&
        vector_of(orientation, DCM_ImageOrientationPatient, 3, column)) {
      facts.geometry_m.row_direction_m = row;
      facts.geometry_m.column_direction_m = column;
      facts.geometry_m.has_orientation_m = true;
    }
  }
  if (DcmItem* measures = macro(group, DCM_PixelMeasuresSequence)) {
    double a = 0.0;
    double b = 0.0;
    if (number_of(measures, DCM_PixelSpacing, 0, a) &&
        number_of(measures, DCM_PixelSpacing, 1, b) && a > 0.0 && b > 0.0)
      facts.spacing_m.pixel_spacing_m.set(a, b);
    double thickness = 0.0;
    if (number_of(measures, DCM_SliceThickness, 0, thickness) && thickness > 0.0)
      facts.geometry_m.slice_thickness_m = thickness;
  }
  if (DcmItem* transformation = macro(group, DCM_PixelValueTransformationSequence)) {
    double slope = 1.0;
    // A slope of zero would map every stored value to the intercept, so the inherited slope is
    // kept instead.
    if (number_of(transformation, DCM_RescaleSlope, 0, slope) && slope != 0.0)
      facts.rescale_slope_m = slope;
    number_of(transformation, DCM_RescaleIntercept, 0, facts.rescale_intercept_m);
  }
  if (DcmItem* voi = macro(group, DCM_FrameVOILUTSequence)) {
    double center = 0.0;
    double width = 0.0;
    // Center and width are taken together; a width below 1 drops both and leaves any inherited
    // window.
    if (number_of(voi, DCM_WindowCenter, 0, center) && number_of(voi, DCM_WindowWidth, 0, width) &&
        width >= 1.0) {
      facts.has_window_m = true;
      facts.window_center_m = center;
      facts.window_width_m = width;
    }
  }
}

}  // namespace

void read_series_facts(DcmItem* ds, Dicom_image_facts& facts) {
  if (ds == nullptr) return;
  facts.image_type_m.clear();
  DcmElement* type = nullptr;
  if (ds->findAndGetElement(DCM_ImageType, type).good() && type != nullptr) {
    // At most 16 values are read, however many the element claims to hold.
    for (unsigned long i = 0; i < type->getVM() && i < 16; ++i) {
      OFString value;
      if (type->getOFString(value, i, OFTrue).good())
        facts.image_type_m.emplace_back(value.c_str());
    }
  }
  facts.modality_m = text_of(ds, DCM_Modality);
  facts.series_instance_uid_m = text_of(ds, DCM_SeriesInstanceUID);
  facts.sop_instance_uid_m = text_of(ds, DCM_SOPInstanceUID);
  Sint32 number = 0;
  facts.has_instance_number_m = ds->findAndGetSint32(DCM_InstanceNumber, number).good();
  facts.instance_number_m = facts.has_instance_number_m ? number : 0;
  double thickness = 0.0;
  if (number_of(ds, DCM_SliceThickness, 0, thickness) && thickness > 0.0)
    facts.geometry_m.slice_thickness_m = thickness;
}

std::vector<Dicom_image_facts> read_frame_facts(DcmItem* ds, const Dicom_image_facts& facts) {
  std::vector<Dicom_image_facts> frames;
  DcmItem* shared = macro(ds, DCM_SharedFunctionalGroupsSequence);
  DcmSequenceOfItems* per_frame = nullptr;
  if (ds->findAndGetSequence(DCM_PerFrameFunctionalGroupsSequence, per_frame).bad())
    per_frame = nullptr;
  if (shared == nullptr && per_frame == nullptr) return frames;
  // The shared group is applied once to this copy, and each frame starts from it.
  Dicom_image_facts common = facts;
  apply_group(shared, common);
  frames.assign(static_cast<std::size_t>(facts.frame_count_m), common);
  for (int f = 0; per_frame != nullptr && f < facts.frame_count_m; ++f) {
    // The sequence may hold fewer items than there are frames: with 10 frames and 7 items, frames
    // 7 to 9 keep the common facts.
    if (static_cast<unsigned long>(f) >= per_frame->card()) break;
    apply_group(per_frame->getItem(static_cast<unsigned long>(f)),
                frames[static_cast<std::size_t>(f)]);
  }
  return frames;
}
