// Measurements in millimetres from the spacing sources of an image, and the
// texts that present them. The distance (mm) and the region area (mm^2)
// choose their source the same way and word their results the same way; they
// differ only in what they measure and how one value is printed.
#pragma once

#include <functional>
#include <string>

class Application;
class Image_pipeline;

// Which spacing source a result is based on.
enum Length_result_state {
  NOT_CALIBRATED = 0,
  IMAGER_SPACING = 1,
  IMAGER_SPACING_MAGNIFIED = 2,
  PIXEL_SPACING = 3,
  PIXEL_AND_IMAGER_SPACING = 4,
  US_PHYSICAL_DELTA = 5,
  MANUAL_CALIBRATION = 6,
};

// One measurement from every source; -1.0 where the source is absent.
struct Spacing_measurements {
  int state = NOT_CALIBRATED;  // a Length_result_state
  double imager = -1.0;
  double magnified = -1.0;  // imager spacing divided by the magnification factor
  double pixel = -1.0;
  double us = -1.0;
  double manual = -1.0;
  int man_calibrated = 0;  // the manual calibration was used
};

// Measures with spacings (a, b) in the order the source gives them.
using Spacing_measure = std::function<double(double a, double b)>;

// How the pixel spacing's reading joins the imager spacing's.
enum class Pixel_reading_rule {
  // A length: the imager state stays when both readings are equal and > 0;
  // otherwise PIXEL_AND_IMAGER_SPACING when the imager reading is > 0, else
  // PIXEL_SPACING (so a zero length is named by the pixel spacing).
  length,
  // An area: the imager state stays whenever both readings are equal, zero
  // included; otherwise PIXEL_AND_IMAGER_SPACING when the imager spacing
  // was a source, else PIXEL_SPACING.
  area,
};

// The choice of source, with `measure` applied to each one present:
//  - a manual calibration wins over everything (MANUAL_CALIBRATION);
//  - else the imager pixel spacing gives IMAGER_SPACING, and with a
//    magnification factor m > 0 also the magnified value from (a / m, b / m)
//    and IMAGER_SPACING_MAGNIFIED;
//  - the pixel spacing then gives its reading and the state `rule` says;
//  - an ultrasound physical delta overrides both (US_PHYSICAL_DELTA).
// Without a pipeline nothing is present (NOT_CALIBRATED).
Spacing_measurements measure_with_spacing_sources(
    const Image_pipeline* pipe, const Spacing_measure& measure,
    Pixel_reading_rule rule = Pixel_reading_rule::length);

// The lines of a result. `first` and `second` are the description lines
// after its title (second is "" for a single reading and otherwise starts
// with "\n ", so a blank line separates the two readings); `short_text` is
// the label text.
struct Spacing_result_texts {
  std::string first;
  std::string second;
  std::string short_text;
};

// Words the result of `m` with `value_text` printing one value (a leading
// blank of that text is kept in the description and stripped in the short
// text). Every word passes through Application::localize when there is an
// application. False, with `texts` unchanged, for an unknown state.
bool format_spacing_result(const Application* app, const Spacing_measurements& m,
                           const std::function<std::string(double)>& value_text,
                           Spacing_result_texts& texts);

// The text without blanks at either end.
std::string strip_blanks(const std::string& text);
