/*
 * Chooses the codes and texts by which a report names what was measured. pixel_quantity derives
 * the name and the unit of pixel values from Modality and Rescale Type, shown_values turns a
 * stored type's name into the set of values to write, and statistic_codes shares one table of
 * codes. Concepts coded under own_scheme need add_private_coding_scheme called on the document
 * that holds them.
 */
#include "interop/sr_quantities.h"

#include <dcmtk/dcmsr/cmr/cid7181.h>
#include <dcmtk/dcmsr/cmr/cid7464.h>
#include <dcmtk/dcmsr/codes/dcm.h>
#include <dcmtk/dcmsr/codes/ucum.h>
#include <dcmtk/dcmsr/dsrdoc.h>

#include "interop/dicom_output.h"
#include "viewer/view_image.h"

namespace {

constexpr const char* own_scheme = "99LIBOVL";

// Reads the first value only, and gives an empty string when there is none.
std::string attribute(const View_image& image, unsigned group, unsigned element) {
  return image.get_attribute_text(make_dicom_tag(group, element), 0, 0).value_or("");
}

DSRCodedEntryValue unit(CMR_CID7181::EnumType type) { return CMR_CID7181::getCodedEntry(type); }

}  // namespace

Pixel_quantity pixel_quantity(const View_image& image) {
  const std::string modality = attribute(image, 0x0008, 0x0060);
  const std::string rescale_type = attribute(image, 0x0028, 0x1054);
  Pixel_quantity q;
  if (modality == "CT" || rescale_type == "HU") {
    q.name = DSRCodedEntryValue(CODE_DCM_AttenuationCoefficient);
  } else if (modality == "MR") {
    q.name = DSRCodedEntryValue(CODE_DCM_MRSignalIntensity);
  } else {
    q.name = DSRCodedEntryValue("PIXVAL", own_scheme, "Pixel value");
  }
  // The unit is decided apart from the name. CT without a Rescale Type counts as Hounsfield, but
  // CT with the type "US" keeps the attenuation name and gets the arbitrary unit.
  if (rescale_type == "HU" || (modality == "CT" && rescale_type.empty()))
    q.unit = unit(CMR_CID7181::HounsfieldUnit);
  else if (rescale_type == "PCT")
    q.unit = unit(CMR_CID7181::Percent);
  else
    q.unit = unit(CMR_CID7181::ArbitraryUnit);
  q.note = "pixel values rescaled by slope " + decimal_string(image.facts().rescale_slope_m) +
           " and intercept " + decimal_string(image.facts().rescale_intercept_m) +
           (rescale_type.empty() ? std::string() : " (Rescale Type " + rescale_type + ")");
  return q;
}

const Statistic_codes& statistic_codes() {
  // Built once, on the first call. The entries are matched to the struct's members by position, so
  // both must keep the same order.
  static const Statistic_codes codes = {
      CMR_CID7464::getCodedEntry(CMR_CID7464::Minimum),
      CMR_CID7464::getCodedEntry(CMR_CID7464::Maximum),
      CMR_CID7464::getCodedEntry(CMR_CID7464::Mean),
      CMR_CID7464::getCodedEntry(CMR_CID7464::StandardDeviation),
      CMR_CID7464::getCodedEntry(CMR_CID7464::Total),
      DSRCodedEntryValue("PIXCOUNT", own_scheme, "Pixel count"),
      DSRCodedEntryValue(CODE_UCUM_Pixels),
  };
  return codes;
}

Shown_values shown_values(const std::string& type) {
  const bool nm = type == "measure_nm_stat_area" || type == "measure_nm_stat_circ";
  const bool histogram = type == "measure_hist_area" || type == "measure_hist_circ";
  Shown_values v;
  v.area = type == "measure_area" || type == "measure_nm_stat_area";
  // Any type other than measure_area gets mean and deviation, even a name not known here.
  // measure_hist_circ adds minimum and maximum; measure_nm_stat_area shows everything.
  v.statistics = type != "measure_area";
  v.minimum_maximum = nm || histogram;
  v.total_count = nm;
  return v;
}

DSRCodedEntryValue imaging_procedure() {
  return DSRCodedEntryValue("363679005", "SCT", "Imaging procedure");
}

OFCondition add_private_coding_scheme(DSRDocument& doc) {
  // The UID comes from a fixed text, so changing that text would give the scheme a different
  // identity.
  return doc.getCodingSchemeIdentification().addItem(
      own_scheme, derived_uid("liboverlay coding scheme").c_str(), "liboverlay measurement codes");
}
