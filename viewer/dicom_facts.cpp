/*
 * Copies the attributes needed for display and measurement out of a DICOM data set, testing each
 * number before it is stored. The readers build on one another: read_number refuses unreadable and
 * non-finite values, read_positive_pair adds the sign test and read_spacing_pair the physical
 * range. They report failure through their result, and read_dicom_facts then leaves the fact alone
 * or clears its flag. Spacings from different sources are stored side by side, without choosing
 * between them.
 */
#include "viewer/dicom_facts.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cmath>

namespace {

// Ultrasound region units: 3 means centimetres.
constexpr Uint16 units_cm = 3;
constexpr double mm_per_cm = 10.0;

// On failure `value` is left untouched, so a caller may pass a field that already holds its
// default.
bool read_number(DcmItem* item, const DcmTagKey& tag, unsigned long index, double& value) {
  Float64 v = 0.0;
  if (item->findAndGetFloat64(tag, v, index).bad() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// When the second number fails, `a` has already been overwritten, so both outputs mean something
// only after a true result.
bool read_positive_pair(DcmItem* item, const DcmTagKey& tag, double& a, double& b) {
  return read_number(item, tag, 0, a) && read_number(item, tag, 1, b) && a > 0.0 && b > 0.0;
}

bool usable_spacing(double mm) { return mm >= min_spacing_mm && mm <= max_spacing_mm; }

bool read_spacing_pair(DcmItem* item, const DcmTagKey& tag, double& a, double& b) {
  return read_positive_pair(item, tag, a, b) && usable_spacing(a) && usable_spacing(b);
}

// A missing attribute and an empty one both give an empty string. Of several values only the first
// is returned.
std::string read_text(DcmItem* item, const DcmTagKey& tag) {
  OFString text;
  if (item->findAndGetOFString(tag, text).bad()) return {};
  return text.c_str();
}

// `first` is the index of the x component. The vector is assigned only after all three components
// were read, so it is never half filled.
bool read_vector(DcmItem* item, const DcmTagKey& tag, unsigned long first, Vector& v) {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  if (!read_number(item, tag, first, x) || !read_number(item, tag, first + 1, y) ||
      !read_number(item, tag, first + 2, z))
    return false;
  v = Vector(x, y, z);
  return true;
}

// Takes the first region measured in centimetres both ways whose deltas are usable; regions before
// it are skipped. A delta of 0.03 cm per pixel is tested and stored as 0.3 mm.
void read_ultrasound_region(DcmItem* dataset, Dicom_image_facts& facts) {
  DcmSequenceOfItems* regions = nullptr;
  if (dataset->findAndGetSequence(DCM_SequenceOfUltrasoundRegions, regions).bad() ||
      regions == nullptr)
    return;
  for (unsigned long i = 0; i < regions->card(); ++i) {
    DcmItem* region = regions->getItem(i);
    if (region == nullptr) continue;
    Uint16 units_x = 0;
    Uint16 units_y = 0;
    double dx = 0.0;
    double dy = 0.0;
    if (region->findAndGetUint16(DCM_PhysicalUnitsXDirection, units_x).bad() ||
        region->findAndGetUint16(DCM_PhysicalUnitsYDirection, units_y).bad() ||
        units_x != units_cm || units_y != units_cm ||
        !read_number(region, DCM_PhysicalDeltaX, 0, dx) ||
        !read_number(region, DCM_PhysicalDeltaY, 0, dy) || !usable_spacing(dx * mm_per_cm) ||
        !usable_spacing(dy * mm_per_cm))
      continue;
    // The same (vertical, horizontal) order as Pixel Spacing.
    facts.spacing_m.us_physical_delta_m.set(dy * mm_per_cm, dx * mm_per_cm);
    // The spacing is already stored, so missing or unordered corners cost only the rectangle. The
    // upper limit on the larger corners also bounds the smaller ones, which keeps the casts to int
    // in range.
    Uint32 x0 = 0;
    Uint32 y0 = 0;
    Uint32 x1 = 0;
    Uint32 y1 = 0;
    if (region->findAndGetUint32(DCM_RegionLocationMinX0, x0).good() &&
        region->findAndGetUint32(DCM_RegionLocationMinY0, y0).good() &&
        region->findAndGetUint32(DCM_RegionLocationMaxX1, x1).good() &&
        region->findAndGetUint32(DCM_RegionLocationMaxY1, y1).good() && x0 <= x1 && y0 <= y1 &&
        x1 <= 65535 && y1 <= 65535) {
      facts.ultrasound_region_m = QK_Rectangle(static_cast<int>(x0), static_cast<int>(y0),
                                               static_cast<int>(x1), static_cast<int>(y1));
    }
    // Later regions may have another scale, so they are not looked at once one has supplied the
    // spacing.
    return;
  }
}

}  // namespace

void read_dicom_facts(DcmItem* dataset, Dicom_image_facts& facts) {
  if (dataset == nullptr) return;
  if (std::string p = read_text(dataset, DCM_PhotometricInterpretation); !p.empty())
    facts.photometric_m = p;

  // A slope of zero would map every stored value to the intercept, so the default is kept instead.
  double slope = 1.0;
  if (read_number(dataset, DCM_RescaleSlope, 0, slope) && slope != 0.0)
    facts.rescale_slope_m = slope;
  read_number(dataset, DCM_RescaleIntercept, 0, facts.rescale_intercept_m);

  double center = 0.0;
  double width = 0.0;
  // Centre and width count only together. Both come from index 0, so of several windows the first
  // is used.
  if (read_number(dataset, DCM_WindowCenter, 0, center) &&
      read_number(dataset, DCM_WindowWidth, 0, width) && width >= 1.0) {
    facts.has_window_m = true;
    facts.window_center_m = center;
    facts.window_width_m = width;
  }

  double a = 0.0;
  double b = 0.0;
  if (read_spacing_pair(dataset, DCM_PixelSpacing, a, b)) facts.spacing_m.pixel_spacing_m.set(a, b);
  // The magnification counts only with the imager spacing it divides, and
  // only when the spacing it gives is usable too.
  double magnification = 0.0;
  if (read_spacing_pair(dataset, DCM_ImagerPixelSpacing, a, b)) {
    facts.spacing_m.imager_pixel_spacing_m.set(a, b);
    // The result is tested as well as the factor: 0.2 mm with a factor of 1.25 gives 0.16 mm and
    // passes, while a factor of 1e6 gives 2e-7 mm, below min_spacing_mm, and is dropped.
    if (read_number(dataset, DCM_EstimatedRadiographicMagnificationFactor, 0, magnification) &&
        magnification > 0.0 && usable_spacing(a / magnification) &&
        usable_spacing(b / magnification))
      facts.spacing_m.magnification_factor_m = magnification;
  }
  read_ultrasound_region(dataset, facts);

  // The two numbers form a ratio without a unit, so the spacing range does not apply. Two finite
  // numbers can still overflow when divided, hence the test of the quotient.
  if (read_positive_pair(dataset, DCM_PixelAspectRatio, a, b) && std::isfinite(a / b))
    facts.pixel_aspect_ratio_m = a / b;

  Image_geometry& g = facts.geometry_m;
  g.has_position_m = read_vector(dataset, DCM_ImagePositionPatient, 0, g.position_m);
  // Indices 0 to 2 hold the row direction and 3 to 5 the column direction. If only the second
  // triple fails, the row direction is already written, so the flag has to be asked before either
  // is used.
  g.has_orientation_m = read_vector(dataset, DCM_ImageOrientationPatient, 0, g.row_direction_m) &&
                        read_vector(dataset, DCM_ImageOrientationPatient, 3, g.column_direction_m);
  g.frame_of_reference_uid_m = read_text(dataset, DCM_FrameOfReferenceUID);

  facts.laterality_m = read_text(dataset, DCM_ImageLaterality);
  // The laterality of the image wins over the more general attribute, which is only a fallback.
  if (facts.laterality_m.empty()) facts.laterality_m = read_text(dataset, DCM_Laterality);
}
