// What the region overlays compute and show: pixel statistics over the
// scanned outline, the area texts, the multi-line NM label and its tooltip,
// the histogram variant, and the statistics failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "measure/area_overlay.h"
#include "measure/hist_area_overlay.h"
#include "measure/nm_stat_area_overlay.h"
#include "measure/stat_area_overlay.h"
#include "tests/measure/stat_test_host.h"
#include "tests/support/log_capture.h"

namespace {

// Makes Base's members public through using-declarations, so a test can run calculate itself and
// read the raw results. Every overlay wrapped here must have all the names listed, those of the
// histogram included, or the build fails.
template <class Base>
class Open : public Base {
 public:
  using Base::area_result_state_m;
  using Base::Base;
  using Base::calculate;
  using Base::deviation_m;
  using Base::histogram_m;
  using Base::histogram_valid_m;
  using Base::mean_m;
  using Base::pixel_count_m;
  using Base::precision_m;
  using Base::save_state;
  std::string label() const { return this->result_label().text_m; }
};

template <class Overlay>
class Region : public Stat_fixture<Open<Overlay>> {
 protected:
  // Feeds the nodes through a stored record, so the outline enters the overlay by way of
  // restore_state_ex, and then computes at once. Nodes are x:y pairs parted by semicolons, with
  // the first vertex repeated at the end. Pixels, spacing and rescale that the result should use
  // are set before the call.
  void outline(const char* nodes) {
    Pipe_overlay record(this->id);
    record.put_value("nodes", nodes);
    record.put_value("rx", "-50000");  // placed by the first layout
    record.put_value("ry", "0");
    this->overlay->restore_state_ex(&record);
    this->overlay->calculate();
  }
  Stat_test_storage& pixels() { return this->image.storage_m; }
};

using Stat_region = Region<Stat_area_overlay>;
using NM_region = Region<NM_Stat_area_overlay>;
using Area_region = Region<Area_overlay>;
using Hist_region = Region<Hist_area_overlay>;

struct Count_case {
  const char* name;
  const char* nodes;
  int pixels;
};

class Region_counts : public Region<NM_Stat_area_overlay>,
                      public testing::WithParamInterface<Count_case> {};

TEST_P(Region_counts, CountsThePixelsInside) {
  outline(GetParam().nodes);
  EXPECT_EQ(overlay->pixel_count_m, GetParam().pixels) << overlay->label();
}

// Outlines are cut to the 100 x 80 image, so one that surrounds it gives 8000 however far out its
// vertices lie. The lambda turns each name into part of the test's name, so names must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Outlines, Region_counts,
    testing::Values(
        // Both ends of every row and the top and bottom rows once each: 11 x 11.
        Count_case{"rectangle", "10:10;20:10;20:20;10:20;10:10", 121},
        // Rows 0 .. 10 hold 1 .. 11 pixels: the apex row once.
        Count_case{"apex", "5:0;10:10;0:10;5:0", 66},
        // Rows and columns 0 .. 4 of the image.
        Count_case{"clipped", "-5:-5;4:-5;4:4;-5:4;-5:-5", 25},
        Count_case{"whole_image", "-50:-50;500:-50;500:500;-50:500;-50:-50", 8000},
        Count_case{"outside_the_image", "200:200;300:200;300:300;200:200", 0},
        Count_case{"far_outside_coordinates",
                   "-99999999:-99999999;99999999:-99999999;99999999:99999999;"
                   "-99999999:99999999;-99999999:-99999999",
                   8000}),
    [](const testing::TestParamInfo<Count_case>& info) { return std::string(info.param.name); });

TEST_F(Stat_region, TwoPixelsGiveMeanAndSampleDeviation) {
  pixels().set(10, 10, 10);
  pixels().set(10, 11, 20);
  outline("10:10;10:11;10:10");  // the two pixels of one column
  EXPECT_EQ(overlay->pixel_count_m, 2);
  EXPECT_DOUBLE_EQ(overlay->mean_m, 15.0);
  // The deviation divides by n - 1: both values lie 5 from the mean, so (25 + 25) / 1 = 50 and its
  // root is 7.07, where dividing by n would give 5. The label shows it as a whole number.
  EXPECT_NEAR(overlay->deviation_m, 7.0710678118654755, 1e-12);
  EXPECT_EQ(overlay->label(), "Mean: 15, Deviation: 7");
}

TEST_F(Stat_region, TheRescaleAppliesToEveryPixel) {
  pixels().fill(1000);
  host.pipe.slope_m = 2.0;
  host.pipe.intercept_m = -1024.0;
  outline("10:10;20:10;20:20;10:20;10:10");
  // 1000 * 2 - 1024 = 976, and equal pixels leave no deviation.
  EXPECT_EQ(overlay->label(), "Mean: 976, Deviation: 0");
}

TEST_F(Stat_region, StatisticsThatCannotBeMadeSayWhy) {
  outline("10:10;20:10;20:20;10:10");
  image.photometric_m = 2;
  overlay->calculate();
  EXPECT_EQ(overlay->label(), "Error: not grayscale image");
  // No image at all gives an empty label, unlike the photometric value above, which gives an error
  // text.
  host.pipe.image_m = nullptr;
  overlay->calculate();
  EXPECT_EQ(overlay->label(), "");
  host.pipe.image_m = &image;
  image.photometric_m = 0;
  // All vertices lie on row 10, so no edge spans any rows. The upright two-pixel line in the first
  // Stat_region test still gives statistics.
  outline("10:10;20:10;20:10;10:10");
  EXPECT_EQ(overlay->label(), "Error: not enough edges");
}

TEST_F(Stat_region, MissingOrUnknownStorageIsLogged) {
  outline("10:10;20:10;20:20;10:10");
  Log_capture log;
  image.has_storage_m = false;
  overlay->calculate();
  // This image has storage, so the calculation gets past the check that stopped the one before and
  // reaches the data type, which it does not know.
  Stat_test_image odd(10, 10, 2);
  host.pipe.image_m = &odd;
  overlay->calculate();
  const std::vector<std::string> texts = log.texts();
  // Stops the test before texts[0] and texts[1] are read from a shorter list; further messages are
  // allowed.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0],
            "Base_area_overlay::calculate_statistics - ERROR - Pixelstorage not accessible.");
  EXPECT_EQ(texts[1], "Base_area_overlay::calculate_statistics - ERROR - Unknown pixel data size");
}

class Area_texts : public Area_region {
 protected:
  void SetUp() override {
    // 100 x 100 pixels of 0.5 x 0.24691356 mm: 1234.5678 mm2.
    host.pipe.spacing_m.pixel_spacing_m.set(0.5, 0.24691356);
  }
};

TEST_F(Area_texts, AutomaticAndFixedPrecision) {
  outline("0:0;100:0;100:100;0:100;0:0");
  // Automatic precision gives one decimal here. \xB2 is the superscript two as a single Latin-1
  // byte, not UTF-8.
  EXPECT_EQ(overlay->label(), "1234.6 mm\xB2");
  overlay->precision_m = 2;
  overlay->calculate();
  EXPECT_EQ(overlay->label(), "1234.57 mm\xB2");
  std::string text;
  CRect rect;
  // The label sits at the far-off rx from outline() until a layout places it, so its position is
  // read after this call.
  layout();
  const QK_Point p = overlay->result_label().position_m;
  EXPECT_EQ(overlay->get_mouse_tooltip_text(CPoint(p.x_m + 1, p.y_m - 1), rect, text), 1);
  EXPECT_EQ(text.rfind("Area measurement:\n", 0), 0u) << text;
  EXPECT_NE(text.find("Pixel Spacing (0028,0030)."), std::string::npos) << text;
}

// Which spacing an area is based on when the imager spacing is one source:
// equal readings keep the imager's state, zero areas included.
TEST_F(Area_region, EqualReadingsKeepTheImagerSpacing) {
  struct Case {
    const char* name;
    const char* nodes;
    double imager;
    double pixel;
    double magnification;
    int state;
  };
  const char* const square = "0:0;100:0;100:100;0:100;0:0";
  const char* const flat = "0:0;10:0;20:0;0:0";  // three vertices on one line
  const Case cases[] = {
      {"equal spacings", square, 0.5, 0.5, 0.0, IMAGER_SPACING},
      {"equal spacings, zero area", flat, 0.5, 0.5, 0.0, IMAGER_SPACING},
      {"equal spacings, magnified, zero area", flat, 0.5, 0.5, 1.25, IMAGER_SPACING_MAGNIFIED},
      {"other spacings", square, 0.5, 0.25, 0.0, PIXEL_AND_IMAGER_SPACING},
      {"pixel spacing alone, zero area", flat, 0.0, 0.5, 0.0, PIXEL_SPACING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pixel_spacing_info& info = host.pipe.spacing_m;
    // Clears what the row before set, since one host and overlay serve all rows; an imager value
    // of 0.0 then leaves that spacing unset.
    info = {};
    if (c.imager > 0.0) info.imager_pixel_spacing_m.set(c.imager, c.imager);
    info.pixel_spacing_m.set(c.pixel, c.pixel);
    info.magnification_factor_m = c.magnification;
    outline(c.nodes);
    EXPECT_EQ(overlay->area_result_state_m, c.state);
  }
}

TEST_F(Area_texts, NotCalibratedWithoutSpacing) {
  host.pipe.spacing_m = {};
  outline("0:0;100:0;100:100;0:100;0:0");
  EXPECT_EQ(overlay->label(), "Not calibrated.");
}

TEST_F(NM_region, TheLabelHasFiveLinesAndATooltipBoxOfFiveLineHeights) {
  pixels().fill(100);
  host.pipe.spacing_m.pixel_spacing_m.set(0.5, 0.24691356);
  // The outline reaches below the image: the statistics cover the 8000 pixels inside, with a total
  // of 8000 * 100 = 800000, while the area is that of the whole 100 x 100 outline.
  outline("0:0;100:0;100:100;0:100;0:0");
  // Rows 0 .. 79 of the 100 x 80 image, columns 0 .. 99.
  EXPECT_EQ(overlay->label(),
            "Min/Max: 100/100\nMean: 100, Deviation: 0\nTotal: 800000\nPixels: 8000\n"
            "Area: 1234.6 mm\xB2");
  layout();  // sets the label's font size for the viewport
  layout();  // measures the extent in that size
  const QK_String& label = overlay->result_label();
  int ascent = 0;
  int descent = 0;
  int width = 0;
  surface.get_string_extent(label, ascent, descent, width);
  const QK_Point p = label.position_m;
  std::string text;
  CRect rect;
  // p.y_m is the baseline of the first line: the box starts one ascent above it and ends one
  // descent below the fifth baseline. With ascent 10 and descent 3 it covers offsets -10 .. 54,
  // which is 65 rows or 5 * 13.
  const int bottom = p.y_m + 4 * (ascent + descent) + descent;  // exclusive
  EXPECT_EQ(overlay->get_mouse_tooltip_text(CPoint(p.x_m, p.y_m - ascent), rect, text), 1);
  EXPECT_EQ(text.rfind("NM Statistics area measurement:\n", 0), 0u) << text;
  EXPECT_EQ(overlay->get_mouse_tooltip_text(CPoint(p.x_m, bottom - 1), rect, text), 1);
  EXPECT_EQ(overlay->get_mouse_tooltip_text(CPoint(p.x_m, bottom), rect, text), 0);
  EXPECT_EQ(overlay->get_mouse_tooltip_text(CPoint(p.x_m, p.y_m - ascent - 1), rect, text), 0);
}

TEST_F(NM_region, WithoutSpacingTheStatisticsStandAlone) {
  pixels().fill(7);
  outline("10:10;20:10;20:20;10:20;10:10");
  // The total is 121 * 7 = 847. Without an area line the text keeps the line break after the pixel
  // count.
  EXPECT_EQ(overlay->label(), "Min/Max: 7/7\nMean: 7, Deviation: 0\nTotal: 847\nPixels: 121\n");
}

TEST_F(Hist_region, ShowsRangeMeanAndACurve) {
  pixels().set(10, 10, 10);
  pixels().set(10, 11, 20);
  outline("10:10;10:11;10:10");
  EXPECT_EQ(overlay->label(), "Min/Max: 10/20\nMean: 15, Deviation: 7");
  EXPECT_EQ(overlay->histogram_valid_m, 1);
  // Width 400 / 8 = 50 bins, half as high: 10 .. 20 take bins 19 .. 29.
  ASSERT_EQ(overlay->histogram_m.bins().size(), 50u);
  EXPECT_EQ(overlay->histogram_m.bins()[19], 24);
  EXPECT_EQ(overlay->histogram_m.bins()[29], 24);
  surface.clear();
  layout();
  Pipe_overlay record(id);
  overlay->save_state(&record);
  ASSERT_NE(record.get_value("histogram"), nullptr);
  // The curve is written to the record, yet not flagged there as significant.
  EXPECT_FALSE(record.is_significant("histogram"));
  EXPECT_STREQ(record.get_value("type"), "measure_hist_area");
}

}  // namespace
