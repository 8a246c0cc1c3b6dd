// Distance_overlay results: the spacing source, the texts, the decimals and
// the printing of one length.
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "tests/measure/distance_test_host.h"

namespace {

using distance_test::Distance_fixture;
using Spacing = std::optional<std::pair<double, double>>;

// The expected texts that more than one case shares. The lengths belong to a line of 100 pixels at
// 0.1 mm.
constexpr const char* imager_10 =
    "Distance measurement:\n  10 mm\n based on Imager Pixel Spacing (0018,1164).";
// The magnified length comes first: 10 mm / 1.1 = 9.0909, printed with four significant digits.
// The plain length follows as a second block.
constexpr const char* magnified_9_091 =
    "Distance measurement:\n"
    "  9.091 mm\n"
    "  based on Imager Pixel Spacing (0018,1164) and\n"
    "  Estimated Radiographic Magnification Factor (0018,1114).\n"
    "\n"
    "  10 mm\n"
    "  based on Imager Pixel Spacing (0018,1164).";
constexpr const char* us_5 =
    "Distance measurement:\n  5 mm\n based on Ultrasound Physical Delta (0018,60xx).";

// One set of spacing sources and the result expected from it. An empty optional means that the
// source is absent, and a magnification of 0 means that there is none. A pair holds the spacing
// between rows first, then between columns. A null description is not compared.
struct Source_case {
  const char* name;
  Spacing imager;
  Spacing pixel;
  Spacing us;
  Spacing manual;
  double magnification;
  int state;
  const char* short_text;
  const char* description;
};

class Distance_source_test : public Distance_fixture {
 protected:
  // Sets up the pipe from the spacings and the magnification only. The name, the state and the
  // texts are not read here, so callers with expectations of their own may leave them blank.
  void apply(const Source_case& c) {
    Pixel_spacing_info& info = host.pipe.spacing_m;
    // Resets all spacings first, or a source of the previous case would stay in force and could
    // win over the one under test.
    info = {};
    if (c.imager) info.imager_pixel_spacing_m.set(c.imager->first, c.imager->second);
    if (c.pixel) info.pixel_spacing_m.set(c.pixel->first, c.pixel->second);
    if (c.us) info.us_physical_delta_m.set(c.us->first, c.us->second);
    info.magnification_factor_m = c.magnification;
    host.pipe.calibrated_m = c.manual.has_value();
    if (c.manual) {
      host.pipe.calibration_a_m = c.manual->first;
      host.pipe.calibration_b_m = c.manual->second;
    }
  }
};

TEST_F(Distance_source_test, EachSourceAndTheirCombinations) {
  const Spacing i10{{0.1, 0.1}};  // 10 mm on the 100-pixel line
  // Manual calibration goes before ultrasound, and ultrasound before the pixel and imager
  // spacings. Those two are combined: if their lengths differ, the pixel length is shown with the
  // unmagnified imager length in brackets, and if they are equal, the imager state is kept.
  // Lengths are compared as numbers, not as text: 10.00001 and 10 give state 4, but since both
  // print as "10 mm" the brackets are dropped.
  const Source_case cases[] = {
      {"no source",
       {},
       {},
       {},
       {},
       0.0,
       0,
       "Not calibrated.",
       "Distance measurement:\n Not calibrated."},
      {"imager spacing", i10, {}, {}, {}, 0.0, 1, "10 mm", imager_10},
      {"imager spacing magnified", i10, {}, {}, {}, 1.1, 2, "9.091 mm (10 mm)", magnified_9_091},
      {"a magnification without imager spacing is no source",
       {},
       {},
       {},
       {},
       1.1,
       0,
       "Not calibrated.",
       "Distance measurement:\n Not calibrated."},
      {"pixel spacing (two leading blanks)",
       {},
       {{0.2, 0.2}},
       {},
       {},
       0.0,
       3,
       "20 mm",
       "Distance measurement:\n   20 mm\n based on Pixel Spacing (0028,0030)."},
      {"pixel and imager spacing",
       i10,
       {{0.2, 0.2}},
       {},
       {},
       0.0,
       4,
       "20 mm (10 mm)",
       "Distance measurement:\n"
       "  20 mm\n"
       "  based on Pixel Spacing (0028,0030).\n"
       "\n"
       "  10 mm\n"
       "  based on Imager Pixel Spacing (0018,1164)."},
      {"pixel and magnified imager spacing",
       i10,
       {{0.2, 0.2}},
       {},
       {},
       1.1,
       4,
       "20 mm (10 mm)",
       nullptr},
      {"equal pixel and imager lengths keep the imager state",
       i10,
       i10,
       {},
       {},
       0.0,
       1,
       "10 mm",
       imager_10},
      {"equal lengths with magnification",
       i10,
       i10,
       {},
       {},
       1.1,
       2,
       "9.091 mm (10 mm)",
       magnified_9_091},
      {"lengths that differ but print alike",
       i10,
       {{0.1000001, 0.1000001}},
       {},
       {},
       0.0,
       4,
       "10 mm",
       nullptr},
      {"ultrasound physical delta", {}, {}, {{0.05, 0.05}}, {}, 0.0, 5, "5 mm", us_5},
      {"ultrasound wins over imager and pixel spacing",
       i10,
       {{0.2, 0.2}},
       {{0.05, 0.05}},
       {},
       1.1,
       5,
       "5 mm",
       us_5},
      {"manual calibration wins over everything",
       i10,
       {{0.2, 0.2}},
       {{0.05, 0.05}},
       {{0.07, 0.07}},
       1.1,
       6,
       "7 mm",
       "Distance measurement:\n  7 mm\n based on manual calibration."},
  };
  // One line serves all cases. Only the pipe changes between them, so each calculate() must
  // replace the state and texts of the case before.
  overlay->create(0, 0, 100, 0);
  for (const Source_case& c : cases) {
    SCOPED_TRACE(c.name);
    apply(c);
    overlay->calculate();
    EXPECT_EQ(overlay->length_result_state_m, c.state);
    EXPECT_EQ(label(), c.short_text);
    if (c.description != nullptr) {
      EXPECT_EQ(overlay->description_m, c.description);
    }
    // The flag is expected to return to 0 for every other source, so it has to be written on each
    // calculation and not only set.
    EXPECT_EQ(overlay->man_calibrated_m, c.state == 6 ? 1 : 0);
  }
}

TEST_F(Distance_source_test, AZeroLengthLineReportsThePixelSpacing) {
  // Both lengths are 0: equal, but the imager length is not above 0, so the
  // pixel spacing alone is named.
  apply({"", {{0.1, 0.1}}, {{0.1, 0.1}}, {}, {}, 0.0, 0, "", ""});
  overlay->create(5, 5, 5, 5);
  overlay->calculate();
  EXPECT_EQ(overlay->length_result_state_m, 3);
  EXPECT_EQ(label(), "0 mm");
}

// Unequal spacings reveal a swap of the axes: 10 pixels down give 10 * 0.5 = 5 mm, and 10 pixels
// across give 10 * 0.1 = 1 mm.
TEST_F(Distance_source_test, SpacingsAreTakenInTheSourceOrder) {
  // Rows 0.5 mm apart, columns 0.1 mm: a vertical line measures the rows.
  apply({"", {}, {{0.5, 0.1}}, {}, {}, 0.0, 0, "", ""});
  overlay->create(0, 0, 0, 10);
  overlay->calculate();
  EXPECT_EQ(label(), "5 mm");
  overlay->create(0, 0, 10, 0);
  overlay->calculate();
  EXPECT_EQ(label(), "1 mm");
}

// Each phrase is looked up on its own and the description is put together from the results, with
// the tags in parentheses added unchanged. The lookup happens during calculate(), so translations
// set after the overlay was created still apply.
TEST_F(Distance_source_test, WordsAreLocalizedButNotTheAttributeTags) {
  host.app.translations_m = {{"Distance measurement:", "Distanzmessung:"},
                             {"based on", "basierend auf"},
                             {"and", "und"},
                             {"Imager Pixel Spacing", "Detektor-Pixelabstand"},
                             {"Estimated Radiographic Magnification Factor", "Vergrösserung"}};
  apply({"", {{0.1, 0.1}}, {}, {}, {}, 1.1, 0, "", ""});
  overlay->create(0, 0, 100, 0);
  overlay->calculate();
  EXPECT_EQ(overlay->description_m,
            "Distanzmessung:\n"
            "  9.091 mm\n"
            "  basierend auf Detektor-Pixelabstand (0018,1164) und\n"
            "  Vergrösserung (0018,1114).\n"
            "\n"
            "  10 mm\n"
            "  basierend auf Detektor-Pixelabstand (0018,1164).");
}

TEST_F(Distance_source_test, WithoutAnApplicationTextsAreUsedAsTheyAre) {
  // The application is removed before recreate(), so the constructor also has to do without it and
  // falls back to an offset of 20. calculate() then uses the untranslated words.
  host.view.app_m = nullptr;
  recreate();
  EXPECT_EQ(overlay->result_offset_m, 20);
  overlay->create(0, 0, 100, 0);
  overlay->calculate();
  EXPECT_EQ(label(), "Not calibrated.");
}

TEST_F(Distance_source_test, MeasuresTheLabelWithTheSurface) {
  overlay->create(0, 0, 100, 0);
  overlay->calculate();  // "Not calibrated." in helvetica 14
  // "Not calibrated." has 15 characters, and the recording surface counts 7 pixels for each of
  // them at this size.
  EXPECT_EQ(overlay->text_width_m, 15 * 7);
  EXPECT_EQ(overlay->text_ascent_m, 10);
  EXPECT_EQ(overlay->text_descent_m, 3);

  // Without a surface the text cannot be measured. calculate() logs that and keeps the last extent
  // instead of clearing it.
  overlay->set(nullptr, 0, 0, line_test::pane, line_test::pane);
  Log_capture log;
  overlay->calculate();
  EXPECT_EQ(overlay->text_width_m, 15 * 7);  // the old extent stays
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{"Distance_overlay::calculate - ERROR - Failed to calculate "
                                     "get_string_extent. No output_m."});
}

// The states in use run from 0 to 6, so 7 reaches the fallback. It must return before it touches
// either text, which is why both hold recognisable values beforehand.
TEST_F(Distance_source_test, AnUnknownStateLeavesTheTexts) {
  std::string text = "before";
  overlay->description_m = "kept";
  overlay->length_result_state_m = 7;
  Log_capture log;
  overlay->format_result(text);
  EXPECT_EQ(text, "before");
  EXPECT_EQ(overlay->description_m, "kept");
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Distance_overlay::format_result - ERROR - "
                                                  "Length result state unknown. Aborting"});
}

// The steps do not fall on powers of ten: 0.06 mm still gets one decimal but 0.05 mm gets two, and
// 0.006 mm gets two but 0.004 mm three. From 0.5 mm upwards there are none.
TEST(Distance_decimals, FollowTheSizeOfADevicePixel) {
  const std::pair<double, int> cases[] = {
      {0.3, 1},    {0.1, 1}, {0.06, 1}, {0.05, 2}, {0.04, 2}, {0.006, 2}, {0.004, 3},
      {0.0005, 4}, {0.5, 0}, {0.75, 0}, {12.0, 0}, {0.0, 0},  {-0.1, 0},  // not a length per pixel:
                                                                          // no decimals
  };
  for (const auto& [mm, expected] : cases) {
    SCOPED_TRACE(mm);
    EXPECT_EQ(Distance_overlay::decimals(mm), expected);
  }
}

class Distance_print_test : public Distance_fixture {};

// A precision of -1 prints up to four significant digits without trailing zeros, so 10.0 becomes
// "10" and 123456 turns to exponent form. From 0 on it is a fixed number of decimals: 0.5 with 3
// prints "0.500". The 12.5 with none prints "12", because an exact tie rounds to the even digit.
TEST_F(Distance_print_test, AutomaticOrFixedPrecision) {
  struct Case {
    int precision;
    double mm;
    const char* text;
  };
  const Case cases[] = {
      {-1, 12.3456, " 12.35 mm"},      {-1, 9.0909, " 9.091 mm"}, {-1, 10.0, " 10 mm"},
      {-1, 123456.0, " 1.235e+05 mm"}, {2, 12.3456, " 12.35 mm"}, {0, 12.5, " 12 mm"},
      {3, 0.5, " 0.500 mm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    overlay->precision_m = c.precision;
    // Starts non-empty to show that pretty_print() appends, with a leading blank, and does not
    // replace the text.
    std::string text = "x";
    overlay->pretty_print(text, c.mm);
    EXPECT_EQ(text, std::string("x") + c.text);
  }
}

// 1e300 alone has 301 digits before the decimal point, so the output must be cut. This checks that
// the limit holds even with the largest precision.
TEST_F(Distance_print_test, OneLengthIsAtMost127Characters) {
  overlay->precision_m = Distance_overlay::max_precision;
  std::string text;
  overlay->pretty_print(text, 1e300);
  EXPECT_EQ(text.size(), 127u);
}

// The precision is set again when the first point or the second end is pressed, but not when the
// first end or the body is grabbed. At 0.1 mm per image pixel, zoom 2 gives 0.05 mm per device
// pixel and two decimals, and zoom 1 gives 0.1 mm and one decimal.
TEST_F(Distance_print_test, PrecisionFollowsTheZoomOfTheSecondEnd) {
  host.pipe.spacing_m.pixel_spacing_m.set(0.1, 0.1);
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;  // zoom 2: 0.05 mm per device pixel
  click(100, 100);
  EXPECT_EQ(overlay->precision_m, 2);  // the first point
  std::string text;
  overlay->pretty_print(text, 12.3456);
  EXPECT_EQ(text, " 12.35 mm");

  press(300, 100);
  release(300, 100);
  // The line was clicked at scale 2, so its ends are image points (50, 50) and (150, 50). At scale
  // 1 they lie at the same pane coordinates, which the presses below use.
  host.pipe.scale_x_m = host.pipe.scale_y_m = 1.0;  // now 0.1 mm per device pixel
  press(50, 50);                                    // the first end
  EXPECT_EQ(overlay->drag_state_m, Line_overlay::FIRST_END);
  release(50, 50);
  press(100, 50);  // the body
  release(100, 50);
  // Still 2, although the current zoom would give 1: neither of the two grabs above has updated
  // it.
  EXPECT_EQ(overlay->precision_m, 2);
  press(150, 50);  // the second end
  EXPECT_EQ(overlay->drag_state_m, Line_overlay::SECOND_END);
  EXPECT_EQ(overlay->precision_m, 1);
}

}  // namespace
