// The Measurement Report of a view: one group for each measurement, each
// value the overlay's own result (the exact double beside the decimal
// string), in the unit and with the derivation its label shows, inferred
// from the overlay's outline on the image, with the spacing it is based on.
#include "interop/sr_export.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "measure/angle_overlay.h"
#include "measure/base_area_overlay.h"
#include "measure/distance_overlay.h"
#include "measure/stat_circ_overlay.h"
#include "tests/interop/interop_fixture.h"
#include "tests/interop/sr_reading.h"
#include "viewer/record_store.h"

namespace {

// Returns a pointer into the caller's vector, valid only while that vector is unchanged, or null
// when no group has this tracking identifier.
const Sr_group* group_of(const std::vector<Sr_group>& groups, const std::string& tracking) {
  for (const Sr_group& g : groups)
    if (g.tracking_id == tracking) return &g;
  return nullptr;
}

bool contains(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// A region of 10 x 10 pixels (100 pixels^2), its record's keys.
const Record_keys square = {{"nodes", "10:10;20:10;20:20;10:20;10:10"}, {"rx", "30"}, {"ry", "5"}};

// The same area is followed through the overlay, the report and the label. 0.2 / 1.25 = 0.16 mm a
// pixel, so 100 pixels give 100 * 0.0256 = 2.56 mm2; ignoring the magnification would give 100 *
// 0.04 = 4 mm2, the figure the comment in the report has to mention.
TEST(Sr_export, AMagnifiedRegionCarriesTheLabelsAreaAndTheSpacingUsed) {
  // Imager spacing 0.2 mm, magnification 1.25: 0.16 mm a pixel at the object.
  Interop_view v(flat_image(
      64, 48,
      {{make_dicom_tag(0x0018, 0x1164), "0.2\\0.2"}, {make_dicom_tag(0x0018, 0x1114), "1.25"}}));
  const auto* area = dynamic_cast<const Base_area_overlay*>(v.add("measure_area", square));
  ASSERT_NE(area, nullptr);
  const Spacing_measurements shown = area->results().area;
  // Checked first because the comparison below reads the magnified field, which is the one shown
  // only in this state.
  ASSERT_EQ(shown.state, IMAGER_SPACING_MAGNIFIED);

  const std::vector<Sr_group> groups = measurement_groups(*v.measurement_report());
  ASSERT_EQ(groups.size(), 1u);
  const Sr_group& g = groups[0];
  ASSERT_EQ(g.measurements.size(), 1u);
  const Sr_measurement& m = g.measurements[0];
  EXPECT_EQ(m.name, "Area");
  EXPECT_EQ(m.unit, "mm2");
  ASSERT_TRUE(m.value.has_value());
  EXPECT_EQ(*m.value, shown.magnified);  // the overlay's own double, not a rounding of it
  EXPECT_NEAR(*m.value, 100 * 0.16 * 0.16, 1e-12);
  EXPECT_EQ(m.text, "2.56");
  // The label reads the same value.
  v.view().save_records();
  // save_records() has to run before this, since the label is read from the "res" value of the
  // stored record and not from the overlay. The view holds one overlay, so its record is at index
  // 0.
  const char* res = v.view().get_record_store().get_records(0).at(0)->get_value("res");
  ASSERT_NE(res, nullptr);
  // \xB2 is the superscript two in Latin-1, a single byte, which makes the compared prefix exactly
  // 10 bytes long.
  EXPECT_EQ(std::string(res).substr(0, 10), "2.56 mm\xB2 (");
  EXPECT_TRUE(contains(g.comments,
                       "Imager Pixel Spacing (0018,1164) 0.2\\0.2 mm divided by the "
                       "Estimated Radiographic Magnification Factor (0018,1114) "
                       "1.25: 0.16\\0.16 mm; without the factor it gives 4 mm2"))
      << (g.comments.empty() ? "" : g.comments[0]);
}

// What one numeric item of the report should say. An empty derivation means that the item carries
// no Derivation modifier.
struct Expected_value {
  const char* name;
  const char* derivation;
  const char* unit;
};

// Puts one overlay of each listed type on the same image, writes a single report and compares
// every group with the results its overlay gives directly. Expected values are taken from the
// overlays, so the test checks that the exporter passes them on unchanged, not that the statistics
// themselves are right.
TEST(Sr_export, EachMeasurementTypeGivesTheValuesItsLabelShowsExactly) {
  // A CT slice: Hounsfield units, 0.5 mm pixels, values that vary.
  Image_plan plan = flat_image(80, 80,
                               {{make_dicom_tag(0x0008, 0x0060), "CT"},
                                {make_dicom_tag(0x0028, 0x0030), "0.5\\0.5"},
                                {make_dicom_tag(0x0028, 0x1052), "-1024"},
                                {make_dicom_tag(0x0028, 0x1053), "1"},
                                {make_dicom_tag(0x0028, 0x1054), "HU"}});
  // A slope in both directions keeps minimum, maximum and mean apart, so swapped values would
  // show. Stored values run from 1000 to 1000 + 237 + 553 = 1790, within the 12 stored bits; with
  // slope 1 and intercept -1024 that is -24 to 766 HU.
  plan.pixel = [](int x, int y) { return 1000 + 3 * x + 7 * y; };
  Interop_view v(plan);
  const Record_keys circle = {
      {"x", "40"}, {"y", "40"}, {"radius", "9"}, {"rx", "60"}, {"ry", "10"}};
  struct Case {
    const char* type;
    Record_keys keys;
    const char* outline;
    std::vector<Expected_value> values;
  };
  const Expected_value mean{"Attenuation Coefficient", "Mean", "[hnsf'U]"};
  const Expected_value sd{"Attenuation Coefficient", "Standard Deviation", "[hnsf'U]"};
  const Expected_value min{"Attenuation Coefficient", "Minimum", "[hnsf'U]"};
  const Expected_value max{"Attenuation Coefficient", "Maximum", "[hnsf'U]"};
  const Expected_value total{"Attenuation Coefficient", "Total", "[hnsf'U]"};
  const Expected_value count{"Pixel count", "", "{pixels}"};
  const Expected_value area{"Area", "", "mm2"};
  // The order of the values in each case matters: it is the order in which the report must list
  // them, as they are compared by index. Types must not repeat either, because the overlays are
  // kept in a map by type.
  const Case cases[] = {
      {"measure_distance",
       {{"sx", "5"}, {"sy", "5"}, {"ex", "35"}, {"ey", "45"}, {"rx", "50"}, {"ry", "5"}},
       "POLYLINE",
       {{"Length", "", "mm"}}},
      {"measure_angle",
       {{"s1x", "10"},
        {"s1y", "70"},
        {"e1x", "40"},
        {"e1y", "70"},
        {"s2x", "40"},
        {"s2y", "70"},
        {"e2x", "60"},
        {"e2y", "40"},
        {"rx", "20"},
        {"ry", "60"}},
       "POLYLINE",
       {{"Angle", "", "deg"}}},
      {"measure_area", square, "POLYLINE", {area}},
      {"measure_stat_area", square, "POLYLINE", {mean, sd}},
      {"measure_nm_stat_area", square, "POLYLINE", {area, min, max, mean, sd, total, count}},
      {"measure_hist_area", square, "POLYLINE", {min, max, mean, sd}},
      {"measure_stat_circ", circle, "CIRCLE", {mean, sd}},
      {"measure_nm_stat_circ", circle, "CIRCLE", {min, max, mean, sd, total, count}},
      {"measure_hist_circ", circle, "CIRCLE", {min, max, mean, sd}},
  };
  std::map<std::string, const QK_Overlay*> overlays;
  for (const Case& c : cases) overlays[c.type] = v.add(c.type, c.keys);
  const std::vector<Sr_group> groups = measurement_groups(*v.measurement_report());
  ASSERT_EQ(groups.size(), std::size(cases));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const QK_Overlay* overlay = overlays[c.type];
    ASSERT_NE(overlay, nullptr);
    // The tracking identifier is the overlay type, a space and the overlay's id, so a group is
    // found by its own overlay and not by its place in the report.
    const Sr_group* g =
        group_of(groups, std::string(c.type) + " " + std::to_string(overlay->get_id()));
    ASSERT_NE(g, nullptr);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(g->tracking_uid.rfind("2.25.", 0), 0u);
    // The values the overlay's results give, in the order written.
    std::vector<double> results;
    std::optional<Pixel_stats> stats;
    if (const auto* d = dynamic_cast<const Distance_overlay*>(overlay)) {
      // The line spans 30 by 40 pixels, 15 by 20 mm at 0.5 mm a pixel, so its length is 25 mm.
      d->calculate();
      results.push_back(d->measurements().pixel);
    } else if (const auto* a = dynamic_cast<const Angle_overlay*>(overlay)) {
      a->calculate();
      results.push_back(a->angle());
    } else if (const auto* r = dynamic_cast<const Base_area_overlay*>(overlay)) {
      const Base_area_overlay::Results rr = r->results();
      // The statistics regions are Base_area_overlay objects too, but only those whose list begins
      // with "Area" report it. The std::string makes this a comparison of text instead of
      // pointers.
      if (c.values.front().name == std::string("Area")) results.push_back(rr.area.pixel);
      stats = rr.statistics;
    } else if (const auto* s = dynamic_cast<const Stat_circ_overlay*>(overlay)) {
      stats = s->statistics();
    }
    // The number of expected values tells which statistics belong to the type: two are mean and
    // deviation, four add minimum and maximum in front, and six or seven also add total and count
    // at the end. The seventh is the area, pushed before these.
    if (stats) {
      const bool all = c.values.size() > 2;
      if (all) results.insert(results.end(), {stats->minimum, stats->maximum});
      results.insert(results.end(), {stats->mean, stats->deviation});
      if (c.values.size() > 5)
        results.insert(results.end(), {stats->total, static_cast<double>(stats->count)});
    }
    // Both lengths must match before the loop below indexes the two lists in step.
    ASSERT_EQ(g->measurements.size(), c.values.size());
    ASSERT_EQ(results.size(), c.values.size());
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      SCOPED_TRACE(i);
      const Sr_measurement& m = g->measurements[i];
      EXPECT_EQ(m.name, c.values[i].name);
      EXPECT_EQ(m.derivation, c.values[i].derivation);
      EXPECT_EQ(m.unit, c.values[i].unit);
      ASSERT_TRUE(m.value.has_value());
      // The floating-point value must equal the overlay's double bit for bit. The decimal string
      // has at most 16 characters, so the next check allows a relative error of 1e-12, plus an
      // absolute part that still leaves some room when the result is 0.
      EXPECT_EQ(*m.value, results[i]);
      EXPECT_NEAR(std::stod(m.text), results[i], std::fabs(results[i]) * 1e-12 + 1e-12);
      ASSERT_FALSE(m.outline_types.empty());
      EXPECT_EQ(m.outline_types[0], c.outline);
      EXPECT_EQ(m.referenced_image, test_image_uid);
    }
  }
  // The outlines in DICOM's coordinates: pixel centres at i + 0.5.
  const Sr_group* angle =
      group_of(groups, "measure_angle " + std::to_string(overlays["measure_angle"]->get_id()));
  ASSERT_NE(angle, nullptr);
  // An angle is written as two polylines, one for each of its lines, and not as one path through
  // the vertex. The end at pixel (10, 70) becomes 10.5, 70.5.
  EXPECT_EQ(angle->measurements[0].outlines,
            (std::vector<std::vector<double>>{{10.5, 70.5, 40.5, 70.5}, {40.5, 70.5, 60.5, 40.5}}));
  const Sr_group* region =
      group_of(groups, "measure_area " + std::to_string(overlays["measure_area"]->get_id()));
  ASSERT_NE(region, nullptr);
  // The region's polyline is closed explicitly: its fifth point repeats the first.
  EXPECT_EQ(region->measurements[0].outlines[0],
            (std::vector<double>{10.5, 10.5, 20.5, 10.5, 20.5, 20.5, 10.5, 20.5, 10.5, 10.5}));
  const Sr_group* hist = group_of(
      groups, "measure_hist_circ " + std::to_string(overlays["measure_hist_circ"]->get_id()));
  ASSERT_NE(hist, nullptr);
  // A circle is given by two points, its centre and a point on its edge: 40 + 0.5 = 40.5, and 40.5
  // + 9 = 49.5 in the column direction.
  EXPECT_EQ(hist->measurements[0].outlines[0], (std::vector<double>{40.5, 40.5, 49.5, 40.5}));
}

// The image has no spacing attribute, so no length in mm can be given. The measurement is still
// written, with neither a decimal string nor a floating-point value, and a comment in its group
// gives the reason; a length in pixels must not pass for one in mm.
TEST(Sr_export, ALengthWithoutSpacingIsUnknownAndSaysWhy) {
  Interop_view v(flat_image(64, 48));
  v.add("measure_distance", {{"sx", "5"}, {"sy", "5"}, {"ex", "35"}, {"ey", "45"}});
  const std::vector<Sr_group> groups = measurement_groups(*v.measurement_report());
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].measurements.size(), 1u);
  EXPECT_EQ(groups[0].measurements[0].name, "Length");
  EXPECT_EQ(groups[0].measurements[0].text, "");
  EXPECT_FALSE(groups[0].measurements[0].value.has_value());
  EXPECT_TRUE(contains(groups[0].comments, "not calibrated"));
}

// Two lines that differ only in one start coordinate must get different tracking UIDs, and both
// must keep theirs when the unchanged view is exported again, so that a reader can follow a
// measurement from report to report.
TEST(Sr_export, TrackingUidsStayTheSameFromOneReportToTheNext) {
  Interop_view v(flat_image(64, 48, {{make_dicom_tag(0x0028, 0x0030), "0.5\\0.5"}}));
  v.add("measure_distance", {{"sx", "5"}, {"sy", "5"}, {"ex", "35"}, {"ey", "45"}});
  v.add("measure_distance", {{"sx", "6"}, {"sy", "5"}, {"ex", "35"}, {"ey", "45"}});
  const auto first_file = v.measurement_report();
  const auto second_file = v.measurement_report();
  const std::vector<Sr_group> first = measurement_groups(*first_file);
  const std::vector<Sr_group> second = measurement_groups(*second_file);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_NE(first[0].tracking_uid, first[1].tracking_uid);
  EXPECT_EQ(first[0].tracking_uid, second[0].tracking_uid);
  EXPECT_EQ(first[1].tracking_uid, second[1].tracking_uid);
  OFString a;
  OFString b;
  first_file->getDataset()->findAndGetOFString(DCM_SOPInstanceUID, a);
  second_file->getDataset()->findAndGetOFString(DCM_SOPInstanceUID, b);
  // If the UID were absent from both reports, both strings would be empty and this check would
  // fail as well.
  EXPECT_NE(a, b);  // each report an instance of its own
}

}  // namespace
