/*
 * Measures one quantity with each spacing an image offers, then words the outcome. The first step
 * calls the caller's measure function per source and records the readings with a state naming the
 * source to report; later sources can replace that state. The second step switches on the state to
 * pick the readings to print and builds the description and the short label text. The state must
 * therefore match the readings filled in, since absent ones hold -1.0.
 */
#include "overlay/spacing_result.h"

#include "host/image_data.h"
#include "host/image_pipeline.h"
#include "overlay/app_text.h"

Spacing_measurements measure_with_spacing_sources(const Image_pipeline* pipe,
                                                  const Spacing_measure& measure,
                                                  Pixel_reading_rule rule) {
  Spacing_measurements m;
  if (pipe == nullptr) return m;
  Pixel_spacing_info info;
  pipe->get_pixel_spacing_info(info);

  double a = 0.0;
  double b = 0.0;
  // A manual calibration returns at once, so the other readings stay at -1.0 even when the image
  // has those spacings.
  if (pipe->get_pixel_calibration(a, b) != 0) {
    m.state = MANUAL_CALIBRATION;
    m.man_calibrated = 1;
    m.manual = measure(a, b);
    return m;
  }
  if (info.imager_pixel_spacing_m.get_pixel_spacing(a, b) == 1) {
    m.state = IMAGER_SPACING;
    m.imager = measure(a, b);
    const double factor = info.magnification_factor_m;
    // A factor of zero or less is ignored, which also avoids dividing by zero. With a spacing of
    // 0.2 and a factor of 1.25 the measure gets 0.16.
    if (factor > 0.0) {
      m.state = IMAGER_SPACING_MAGNIFIED;
      m.magnified = measure(a / factor, b / factor);
    }
  }
  if (info.pixel_spacing_m.get_pixel_spacing(a, b) == 1) {
    m.pixel = measure(a, b);
    // An absent imager reading is -1.0, so the length test rejects both an absent source and a
    // zero length; the area test looks at the state, so a zero area still counts as having an
    // imager source.
    const bool with_imager =
        rule == Pixel_reading_rule::length ? m.imager > 0.0 : m.state != NOT_CALIBRATED;
    // Equal readings keep the state set above, magnified or not. When both are 0.0, an area keeps
    // it, while a length becomes PIXEL_SPACING.
    const bool keeps_imager_state =
        m.pixel == m.imager && (rule == Pixel_reading_rule::area || m.imager > 0.0);
    if (!keeps_imager_state) m.state = with_imager ? PIXEL_AND_IMAGER_SPACING : PIXEL_SPACING;
  }
  // Replaces the state whatever was found before; the earlier readings remain in the result.
  if (info.us_physical_delta_m.get_pixel_spacing(a, b) == 1) {
    m.state = US_PHYSICAL_DELTA;
    m.us = measure(a, b);
  }
  return m;
}

std::string strip_blanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  // Empty or all-blank text ends here, since substr with npos as its start would throw.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

bool format_spacing_result(const Application* app, const Spacing_measurements& m,
                           const std::function<std::string(double)>& value_text,
                           Spacing_result_texts& texts) {
  auto word = [app](const char* text) { return localize_text(app, text); };
  // The name is localized, but the tag is appended unchanged.
  auto source = [&word](const char* name, const char* tag) { return word(name) + " " + tag; };
  const std::string based_on = word("based on");
  const std::string ps = source("Pixel Spacing", "(0028,0030)");
  const std::string ips = source("Imager Pixel Spacing", "(0018,1164)");
  const std::string emf = source("Estimated Radiographic Magnification Factor", "(0018,1114)");
  const std::string uspd = source("Ultrasound Physical Delta", "(0018,60xx)");
  // The second reading of states 2 and 4 is always the imager spacing's.
  auto imager_reading = [&](const std::string& b) {
    return "\n " + b + "\n" + "  " + based_on + " " + ips + ".";
  };

  std::string a;
  std::string b;
  Spacing_result_texts t;
  switch (m.state) {
    case NOT_CALIBRATED:
      a = word("Not calibrated") + ".";
      t.first = " " + a;
      break;
    case IMAGER_SPACING:
      a = value_text(m.imager);
      t.first = " " + a + "\n " + based_on + " " + ips + ".";
      break;
    case IMAGER_SPACING_MAGNIFIED:
      a = value_text(m.magnified);
      b = value_text(m.imager);
      t.first =
          " " + a + "\n" + "  " + based_on + " " + ips + " " + word("and") + "\n  " + emf + ".";
      t.second = imager_reading(b);
      break;
    case PIXEL_SPACING:
      a = value_text(m.pixel);
      t.first = "  " + a + "\n " + based_on + " " + ps + ".";
      break;
    case PIXEL_AND_IMAGER_SPACING:
      a = value_text(m.pixel);
      b = value_text(m.imager);
      t.first = " " + a + "\n" + "  " + based_on + " " + ps + ".";
      t.second = imager_reading(b);
      break;
    case US_PHYSICAL_DELTA:
      a = value_text(m.us);
      t.first = " " + a + "\n " + based_on + " " + uspd + ".";
      break;
    case MANUAL_CALIBRATION:
      a = value_text(m.manual);
      t.first = " " + a + "\n " + based_on + " " + word("manual calibration") + ".";
      break;
    default:
      return false;
  }
  t.short_text = strip_blanks(a);
  const bool two_readings =
      m.state == IMAGER_SPACING_MAGNIFIED || m.state == PIXEL_AND_IMAGER_SPACING;
  // Compares the printed texts, not the numbers, so values that round to the same text appear
  // once. Texts " 10.0 mm" and " 12.5 mm" give "10.0 mm (12.5 mm)".
  if (two_readings && a != b) t.short_text += " (" + strip_blanks(b) + ")";
  // The result is built in a local and moved out here, so the early return for an unknown state
  // leaves the caller's texts untouched.
  texts = std::move(t);
  return true;
}
