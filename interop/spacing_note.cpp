/*
 * Turns the spacing state of a measurement into the value its label leads with and a sentence on
 * where that value came from. main_reading and spacing_note switch on the same state, so a new
 * state needs a case in both: without one, the first returns false and the second says the image
 * is not calibrated. The values come from the measurement, while the spacings in the note are read
 * from the pipeline at the time of the call.
 */
#include "interop/spacing_note.h"

#include "host/image_data.h"
#include "host/image_pipeline.h"
#include "interop/dicom_output.h"

namespace {

std::string pair_text(double a, double b) { return decimal_string(a) + "\\" + decimal_string(b); }

// "NAME (TAG) a\b mm" of a source that is present, else "".
std::string source_text(const Pixel_spacing& spacing, const char* name) {
  double a = 0.0;
  double b = 0.0;
  if (spacing.get_pixel_spacing(a, b) == 0) return name;
  return std::string(name) + " " + pair_text(a, b) + " mm";
}

constexpr const char* imager_name = "Imager Pixel Spacing (0018,1164)";
constexpr const char* pixel_name = "Pixel Spacing (0028,0030)";
constexpr const char* us_name = "Ultrasound Physical Delta (0018,602C/602E)";

}  // namespace

bool main_reading(const Spacing_measurements& m, double& value) {
  switch (m.state) {
    case IMAGER_SPACING:
      value = m.imager;
      return true;
    case IMAGER_SPACING_MAGNIFIED:
      value = m.magnified;
      return true;
    case PIXEL_SPACING:
    case PIXEL_AND_IMAGER_SPACING:
      value = m.pixel;
      return true;
    case US_PHYSICAL_DELTA:
      value = m.us;
      return true;
    case MANUAL_CALIBRATION:
      value = m.manual;
      return true;
    default:
      // `value` is left as the caller set it, so it means nothing after false.
      return false;
  }
}

std::string spacing_note(const Image_pipeline& pipe, const Spacing_measurements& m,
                         const std::string& unit) {
  Pixel_spacing_info info;
  pipe.get_pixel_spacing_info(info);
  double a = 0.0;
  double b = 0.0;
  std::string text;
  switch (m.state) {
    case IMAGER_SPACING:
      text = source_text(info.imager_pixel_spacing_m, imager_name);
      break;
    case IMAGER_SPACING_MAGNIFIED: {
      const double f = info.magnification_factor_m;
      text = source_text(info.imager_pixel_spacing_m, imager_name) +
             " divided by the Estimated Radiographic Magnification Factor (0018,1114) " +
             decimal_string(f);
      // The divided spacing is added only when the imager spacing is there and the factor is
      // positive, which also rules out a division by zero. A spacing of 0.3\0.3 with a factor of
      // 1.5 adds 0.2\0.2 mm.
      if (info.imager_pixel_spacing_m.get_pixel_spacing(a, b) == 1 && f > 0.0)
        text += ": " + pair_text(a / f, b / f) + " mm";
      text += "; without the factor it gives " + decimal_string(m.imager) + " " + unit;
      break;
    }
    case PIXEL_SPACING:
      text = source_text(info.pixel_spacing_m, pixel_name);
      break;
    case PIXEL_AND_IMAGER_SPACING:
      text = source_text(info.pixel_spacing_m, pixel_name) + "; the " +
             source_text(info.imager_pixel_spacing_m, imager_name) + " gives " +
             decimal_string(m.imager) + " " + unit;
      break;
    case US_PHYSICAL_DELTA:
      text = source_text(info.us_physical_delta_m, us_name);
      break;
    case MANUAL_CALIBRATION:
      text = "manual calibration";
      if (pipe.get_pixel_calibration(a, b) != 0) text += " " + pair_text(a, b) + " mm";
      break;
    default:
      // Returns at once, because the closing line would wrap this text in "based on" and a remark
      // about spacings.
      return "not calibrated: the image gives no pixel spacing";
  }
  return "based on " + text + "; spacings are row\\column";
}
