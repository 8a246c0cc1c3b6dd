// The histogram curve: its bins, its drawing and its stored form.
#include "measure/histogram.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/image_data.h"
#include "host/pipe_overlay.h"
#include "measure/pixel_stats.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_host.h"
#include "viewer/recording_display.h"

namespace {

// Counts of raw values lo .. hi, each once, of a signed 16-bit image.
Value_counts each_once(int lo, int hi) {
  Value_counts counts;
  counts.reset(Pixel_storage::signed_16, {});
  // Both ends are included, and signed storage lets lo be negative, as in the clamping test, which
  // counts -2 to 12.
  for (int v = lo; v <= hi; ++v) counts.add(v, 1);
  return counts;
}

// Returns the index of the first bin that is not 0, or -1 when there is none. landing_bin counts a
// single value, so the first filled bin is the one that value fell into, and -1 matches no
// expected bin in the table.
int bin_of(const Histogram& h) {
  for (std::size_t i = 0; i < h.bins().size(); ++i)
    if (h.bins()[i] != 0) return static_cast<int>(i);
  return -1;
}

// Where one value lands: the histogram of that value alone, height 2 so a
// count shows as 1.
int landing_bin(int value, double max, double min, int width) {
  Value_counts counts;
  counts.reset(Pixel_storage::signed_16, {});
  counts.add(value, 1);
  Histogram h;
  // EXPECT_EQ rather than ASSERT_EQ, because the ASSERT macros return without a value and do not
  // compile in a function that returns int. create takes the maximum before the minimum, the
  // reverse of the field order in Bin_case.
  EXPECT_EQ(h.create(counts, max, min, width, 2), 1);
  return bin_of(h);
}

struct Bin_case {
  const char* name;
  double min;
  double max;
  int width;
  int value;
  int bin;
};

class Bin_table : public testing::TestWithParam<Bin_case> {};

TEST_P(Bin_table, ValueLandsInItsBin) {
  const Bin_case& c = GetParam();
  EXPECT_EQ(landing_bin(c.value, c.max, c.min, c.width), c.bin);
}

// The expected bin is offset + (value - min) / k, rounded down, where k values share a bin and the
// unused bins are split around the curve. For 0 .. 999 in width 64, 1000 / 64 rounds up to k = 16
// and 1000 / 16 rounds up to 63 used bins; the one left over gives offset 1 / 2 = 0, so 999 lands
// in bin 62.
INSTANTIATE_TEST_SUITE_P(Examples, Bin_table,
                         testing::Values(
                             // k = 1, used = 10, offset = 15.
                             Bin_case{"ten_values_width_40_first", 0, 9, 40, 0, 15},
                             Bin_case{"ten_values_width_40_last", 0, 9, 40, 9, 24},
                             // k = 16, used = 63, offset 0.
                             Bin_case{"thousand_values_width_64_low", 0, 999, 64, 15, 0},
                             Bin_case{"thousand_values_width_64_mid", 0, 999, 64, 16, 1},
                             Bin_case{"thousand_values_width_64_top", 0, 999, 64, 999, 62},
                             // k = 64, used = 64, offset 0.
                             Bin_case{"ct_range_bottom", -1024, 3071, 64, -1024, 0},
                             Bin_case{"ct_range_top", -1024, 3071, 64, 3071, 63},
                             // range 1: every count in bin (width - 1) / 2.
                             Bin_case{"min_equals_max", 7, 7, 64, 7, 31},
                             Bin_case{"min_equals_max_odd_width", 7, 7, 5, 7, 2}),
                         [](const testing::TestParamInfo<Bin_case>& info) {
                           // GoogleTest makes this part of the test's name, so the names must be
                           // unique within the suite and hold just letters, digits and
                           // underscores.
                           return std::string(info.param.name);
                         });

TEST(Histogram, BinsAreScaledToTheHeight) {
  Value_counts counts;
  counts.reset(Pixel_storage::unsigned_8, {});
  counts.add(0, 10);
  counts.add(1, 5);
  counts.add(3, 1);
  Histogram h;
  ASSERT_EQ(h.create(counts, 3, 0, 4, 11), 1);
  // Factor (11 - 1) / 10 first: 10 * 1.0 = 10, 5 -> 5, 1 -> 1.
  EXPECT_EQ(h.bins(), (std::vector<int>{10, 5, 0, 1}));
  // Height 1 flattens every bin.
  ASSERT_EQ(h.create(counts, 3, 0, 4, 1), 1);
  // The factor is (1 - 1) / 10 = 0, so the counts vanish, yet create returns 1: height 1 is
  // accepted, while Failure_table shows that height 0 is refused.
  EXPECT_EQ(h.bins(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(h.width(), 4);
  EXPECT_EQ(h.height(), 1);
}

TEST(Histogram, RescaledCountsUseTheRescaledValues) {
  // Slope 2, intercept -1024: raw 1000 is 976, raw 1001 is 978.
  Value_counts counts;
  counts.reset(Pixel_storage::unsigned_16, {2.0, -1024.0});
  counts.add(1000, 3);
  counts.add(1001, 1);
  Histogram h;
  // The limits are given in rescaled units, not raw ones. With slope 2 no raw value maps to 977,
  // so the middle of the three bins stays 0. Peak 3 and height 4 give the factor 1.
  ASSERT_EQ(h.create(counts, 978, 976, 3, 4), 1);
  EXPECT_EQ(h.bins(), (std::vector<int>{3, 0, 1}));
}

// One create call that must return 0. With empty set the counts are a default-constructed
// Value_counts, otherwise 0 to 3 once each; warning is the text after the common prefix.
struct Failure_case {
  const char* name;
  bool empty;
  double min;
  double max;
  int width;
  int height;
  const char* warning;
};

class Failure_table : public testing::TestWithParam<Failure_case> {};

TEST_P(Failure_table, RefusesAndKeepsTheOldCurve) {
  const Failure_case& c = GetParam();
  Histogram h;
  // A valid curve comes first, so that a refusal that clears the bins or the width can be told
  // from one that leaves them alone.
  ASSERT_EQ(h.create(each_once(0, 3), 3, 0, 4, 5), 1);
  const std::vector<int> before = h.bins();
  Value_counts counts = c.empty ? Value_counts{} : each_once(0, 3);
  Log_capture log;
  EXPECT_EQ(h.create(counts, c.max, c.min, c.width, c.height), 0);
  EXPECT_EQ(h.bins(), before);
  EXPECT_EQ(h.width(), 4);
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{std::string("Histogram::create - WARNING - ") + c.warning}));
}

INSTANTIATE_TEST_SUITE_P(
    Bad_arguments, Failure_table,
    testing::Values(Failure_case{"zero_width", false, 0, 3, 0, 5, "Invalid histogram range."},
                    Failure_case{"zero_height", false, 0, 3, 4, 0, "Invalid histogram range."},
                    Failure_case{"no_values", true, 0, 3, 4, 5,
                                 "No pixel values input for histogram."},
                    Failure_case{"min_above_max", false, 4, 3, 4, 5, "wrong min, max value."}),
    [](const testing::TestParamInfo<Failure_case>& info) { return std::string(info.param.name); });

TEST(Histogram, IndicesOutsideAreClampedWithAWarning) {
  Log_capture log;
  Histogram h;
  // -2, -1 and 0 in the first bin, 9 to 12 in the last; peak 4, height 5.
  ASSERT_EQ(h.create(each_once(-2, 12), 9, 0, 10, 5), 1);
  EXPECT_EQ(h.bins().front(), 3);
  EXPECT_EQ(h.bins().back(), 4);
  const std::vector<std::string> texts = log.texts();
  // Five values lie outside 0 .. 9, namely -2, -1, 10, 11 and 12, and log one warning each in
  // ascending order. texts[2] is therefore the first one above the range.
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0],
            "Histogram::create - WARNING - histogram index out of range min is 0index is -2");
  EXPECT_EQ(texts[2],
            "Histogram::create - WARNING - histogram index out of range max is 9index is 10");
}

Histogram curve_at(int x, int y, std::vector<int> bins) {
  // A stored curve read back under the identity mapping gives these bins.
  Test_pipeline identity;
  // The first token is the start point and holds no bin. A bin of height b is stored at y - b,
  // since y grows downwards: {0, 5, 2} at (100, 200) becomes "100:200;100:200;101:195;102:198".
  Pipe_overlay record;
  std::string text = std::to_string(x) + ":" + std::to_string(y);
  for (std::size_t i = 0; i < bins.size(); ++i)
    text += ";" + std::to_string(x + static_cast<int>(i)) + ":" + std::to_string(y - bins[i]);
  record.put_value("sx", std::to_string(x));
  record.put_value("sy", std::to_string(y));
  record.put_value("histogram", text);
  Histogram h;
  h.restore_state(&record, &identity);
  return h;
}

TEST(Histogram, StoresTheCurveInImagePixels) {
  Histogram h = curve_at(100, 200, {0, 5, 2});
  EXPECT_EQ(h.position(), QK_Point(100, 200));
  EXPECT_EQ(h.bins(), (std::vector<int>{0, 5, 2}));
  Test_pipeline identity;
  Pipe_overlay record;
  h.save_state(&record, &identity);
  EXPECT_STREQ(record.get_value("histogram"), "100:200;100:200;101:195;102:198");
  EXPECT_STREQ(record.get_value("sx"), "100");
  EXPECT_STREQ(record.get_value("sy"), "200");
  EXPECT_STREQ(record.get_value("ey"), "200");
  EXPECT_FALSE(record.is_significant("histogram"));
  const std::vector<std::string> order{"sx", "ex", "sy", "ey", "histogram"};
  ASSERT_EQ(record.entries().size(), order.size());
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(record.entries()[i].first, order[i]);
}

TEST(Histogram, SavesThroughTheMappingAndRestoresTheSameBins) {
  Test_pipeline zoomed;  // device = image * 2 + (10, 20)
  zoomed.scale_x_m = zoomed.scale_y_m = 2.0;
  zoomed.offset_x_m = 10.0;
  zoomed.offset_y_m = 20.0;
  Value_counts counts = each_once(0, 9);
  // Value 4 now has 4 counts and the others 1, so height 9 gives the factor 8 / 4 = 2 and bins of
  // 8 and 2. The bin of 8 has its top at device y 220 - 8 = 212, is stored as (212 - 20) / 2 = 96
  // and comes back as 212.
  counts.add(4, 3);
  Histogram h;
  ASSERT_EQ(h.create(counts, 9, 0, 10, 9), 1);
  h.set_position({110, 220});
  Pipe_overlay record;
  h.save_state(&record, &zoomed);
  EXPECT_STREQ(record.get_value("sx"), "50");
  // ex is the position plus the width: (110 + 10 - 10) / 2 = 55.
  EXPECT_STREQ(record.get_value("ex"), "55");
  Histogram back;
  back.restore_state(&record, &zoomed);
  EXPECT_EQ(back.position(), QK_Point(110, 220));
  // Image pixels halve the resolution: even bins survive exactly.
  ASSERT_EQ(back.bins().size(), h.bins().size());
  for (std::size_t i = 0; i < h.bins().size(); ++i)
    EXPECT_EQ(back.bins()[i], h.bins()[i] / 2 * 2) << i;
}

// A stored curve and the bins it must give. A null curve leaves the key out of the record.
struct Restore_case {
  const char* name;
  const char* curve;
  std::vector<int> bins;
};

class Restore_table : public testing::TestWithParam<Restore_case> {};

TEST_P(Restore_table, ReadsWhatParses) {
  const Restore_case& c = GetParam();
  Test_pipeline identity;
  Pipe_overlay record;
  record.put_value("sx", "100");
  record.put_value("sy", "200");
  if (c.curve != nullptr) record.put_value("histogram", c.curve);
  // h starts with another curve and position, so a case passes only if restore_state replaces
  // both, even where the key is absent and the bins become empty.
  Histogram h = curve_at(0, 50, {1, 2, 3});
  h.restore_state(&record, &identity);
  EXPECT_EQ(h.bins(), c.bins);
  EXPECT_EQ(h.position(), QK_Point(100, 200));
}

// A bin is sy minus the y of its token, and the first token is skipped. In huge_numbers the 1:1
// therefore plays no part, and the second y is limited to 2147483647, which gives 200 -
// 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Stored, Restore_table,
    testing::Values(Restore_case{"no_curve_key", nullptr, {}},
                    Restore_case{"only_the_start_point", "100:200", {}},
                    Restore_case{"three_bins", "100:200;100:200;101:195;102:198", {0, 5, 2}},
                    // A token that does not parse repeats the previous point.
                    Restore_case{"junk_token", "100:200;100:190;junk;102:198", {10, 10, 2}},
                    Restore_case{"missing_y", "100:200;100:190;101;102:198", {10, 10, 2}},
                    Restore_case{"empty_token_ends", "100:200;100:190;;102:198", {10}},
                    Restore_case{"huge_numbers", "1:1;0:99999999999999999999", {200 - 2147483647}},
                    Restore_case{"trailing_separator", "100:200;100:199;", {1}}),
    [](const testing::TestParamInfo<Restore_case>& info) { return std::string(info.param.name); });

TEST(Histogram, NullArgumentsAreLoggedAndChangeNothing) {
  Test_pipeline identity;
  Pipe_overlay record;
  Histogram h = curve_at(1, 2, {3});
  Log_capture log;
  h.save_state(nullptr, &identity);
  h.save_state(&record, nullptr);
  h.restore_state(nullptr, &identity);
  h.restore_state(&record, nullptr);
  // The second save_state call had this record but no pipeline, so the check for null must come
  // before anything is written.
  EXPECT_TRUE(record.entries().empty());
  EXPECT_EQ(h.bins(), (std::vector<int>{3}));
  EXPECT_EQ(
      log.texts(),
      (std::vector<std::string>{
          "Histogram::save_state - ERROR - Pipe overlay is NULL. Histogram state not saved.",
          "Histogram::save_state - ERROR - Image pipeline is NULL. Histogram state not saved.",
          "Histogram::restore_state - ERROR - Pipe overlay is NULL. Histogram not restored",
          "Histogram::restore_state - ERROR - Image_pipeline is NULL. Histogram not "
          "restored"}));
}

TEST(Histogram, DrawsTheBaseLineAndEverySegmentWithShadows) {
  Value_counts counts;
  counts.reset(Pixel_storage::unsigned_8, {});
  counts.add(0, 2);
  counts.add(2, 4);
  Histogram h;
  // The tops of the bins are (10, 48), (11, 50) and (12, 46), so three bins make two segments. A
  // black copy moved by one pixel goes before each coloured line, so that the colour ends up on
  // top: down for the flat base line, to the right for the steep segments.
  ASSERT_EQ(h.create(counts, 2, 0, 3, 5), 1);  // bins 2, 0, 4
  h.set_position({10, 50});
  Recording_display surface;
  h.draw(&surface, 14, "#ff0000");
  const std::vector<std::string> expected{
      "set_color #000000", "set_line_width 1", "draw_line 10,51 13,51", "set_color #ff0000",
      "draw_line 10,50 13,50",
      // (10, 48) to (11, 50): steep, shadow to the right.
      "set_color #000000", "set_line_width 1", "draw_line 11,48 12,50", "set_color #ff0000",
      "draw_line 10,48 11,50", "set_color #000000", "set_line_width 1", "draw_line 12,50 13,46",
      "set_color #ff0000", "draw_line 11,50 12,46"};
  EXPECT_EQ(surface.calls(), expected);
  surface.clear();
  // set must make as many calls as draw, with add_line where draw has draw_line.
  h.set(&surface, 14, "#ff0000");
  ASSERT_EQ(surface.calls().size(), expected.size());
  EXPECT_EQ(surface.calls()[2], "add_line 10,51 13,51");
}

}  // namespace
