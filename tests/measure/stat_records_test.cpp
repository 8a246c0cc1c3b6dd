// Stored records of the region and circle measurements: their form, damaged
// input, and save -> restore through the type registry -> save giving the
// same record for every region and circle variant.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "measure/area_overlay.h"
#include "measure/stat_circ_overlay.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_keys.h"
#include "tests/measure/stat_test_host.h"
#include "tests/support/log_capture.h"

namespace {

// Redeclaring save_state here makes it callable from the tests, which can then pass their own
// record, or null, straight to the overlay without a host store.
class Open_area : public Area_overlay {
 public:
  using Area_overlay::Area_overlay;
  using Area_overlay::save_state;
};

using Area_record = Stat_fixture<Open_area>;

// Keeps the order in which entries() yields the keys, so a comparison with the result checks their
// order as well as their presence.
std::vector<std::string> keys_of(const Pipe_overlay& record) {
  std::vector<std::string> keys;
  for (const auto& entry : record.entries()) keys.push_back(entry.first);
  return keys;
}

// The double click lands on the third vertex, 30:40, and closes the outline without storing that
// point again. The three corners plus the repeated first one make the four stored points.
TEST_F(Area_record, AClosedTriangleStoresItsFirstVertexTwice) {
  click(10, 10);
  click(50, 10);
  click(30, 40);
  overlay->double_click(30, 40, 1, 0, 0, nullptr);
  overlay->button_release(30, 40, 1, 0, 0, nullptr);
  layout();
  Pipe_overlay record(id);
  overlay->save_state(&record);
  EXPECT_STREQ(record.get_value("nodes"), "10:10;50:10;30:40;10:10");
  EXPECT_STREQ(record.get_value("type"), "measure_area");
  EXPECT_STREQ(record.get_value("res"), "Not calibrated.");
  // The whole list is compared, so adding, dropping or reordering a stored key fails here.
  EXPECT_EQ(keys_of(record),
            (std::vector<std::string>{"type", "man_calibrated", "nodes", "rx", "ry", "res"}));
}

// One row of the table: a stored vertex list and the edges a restore must build from it. The name
// becomes part of the test name, so it must be unique and use only letters, digits and
// underscores.
struct Nodes_case {
  const char* name;
  const char* nodes;
  std::vector<QK_Line> edges;
};

class Nodes_table : public Area_record, public testing::WithParamInterface<Nodes_case> {};

TEST_P(Nodes_table, RestoresTheEdges) {
  Pipe_overlay record(id);
  record.put_value("nodes", GetParam().nodes);
  // With both label coordinates present, the restore has no reason to warn about them, and only
  // the vertex list varies between rows.
  record.put_value("rx", "1");
  record.put_value("ry", "2");
  overlay->restore_state_ex(&record);
  EXPECT_EQ(overlay->edges(), GetParam().edges);
  // The state is 3 after every restore, even for the rows whose list has one point or none and so
  // gives no edge.
  EXPECT_EQ(overlay->create_state(), 3);
}

// Each edge joins two neighbouring points, so n points give n - 1 edges and the outline closes
// only if the list repeats its first point. In junk_token the points are 0:0, 0:0 again for the
// junk, and 10:10; the empty token then drops 20:20, leaving two edges, the first of zero length.
// In missing_y the lone 5 becomes 5:0.
INSTANTIATE_TEST_SUITE_P(
    Stored, Nodes_table,
    testing::Values(
        Nodes_case{
            "square", "0:0;10:0;10:10;0:0", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 0}}},
        // A token that does not parse repeats the previous point; an empty
        // token ends the list.
        Nodes_case{"junk_token", "0:0;junk;10:10;;20:20", {{0, 0, 0, 0}, {0, 0, 10, 10}}},
        Nodes_case{"missing_y", "0:0;5;10:10", {{0, 0, 5, 0}, {5, 0, 10, 10}}},
        Nodes_case{"one_point", "3:4", {}}, Nodes_case{"nothing", "", {}},
        // Coordinates are kept within the stored-coordinate bound.
        Nodes_case{"far_outside",
                   "-99999999999:0;99999999999:5",
                   {{-stored_coordinate_limit, 0, stored_coordinate_limit, 5}}}),
    [](const testing::TestParamInfo<Nodes_case>& info) { return std::string(info.param.name); });

TEST_F(Area_record, MissingLabelKeysWarnAndNullRecordsAreLogged) {
  // Must exist before the calls below so that it catches their messages. The list is compared
  // whole and in order, so an extra message fails too.
  Log_capture log;
  Pipe_overlay record(id);
  record.put_value("nodes", "0:0;10:0;10:10;0:0");
  overlay->restore_state_ex(&record);
  overlay->save_state(nullptr);
  EXPECT_EQ(log.texts(),
            (std::vector<std::string>{
                "Base_area_overlay::restore_state - WARNING - X-coordinate is not set properly.",
                "Base_area_overlay::restore_state - WARNING - Y-coordinate is not set properly.",
                "Base_area_overlay::save_state - ERROR - Overlay state not saved. Pipe overlay is "
                "NULL."}));
}

TEST_F(Area_record, ThousandsOfCrossingVerticesAreHandled) {
  // A zigzag of 6000 vertices whose edges cross each other everywhere.
  std::string nodes;
  // The first vertices are 0:0, 37:53, 74:36 and 21:19. The pattern repeats after 630 vertices,
  // the least common multiple of 90 and 70, so the list also holds many equal points. The
  // separator goes before each vertex but the first, which leaves no empty token at the end.
  for (int i = 0; i < 6000; ++i)
    nodes +=
        (i > 0 ? ";" : "") + std::to_string((i * 37) % 90) + ":" + std::to_string((i * 53) % 70);
  Pipe_overlay record(id);
  record.put_value("nodes", nodes);
  overlay->restore_state_ex(&record);
  layout();
  EXPECT_EQ(overlay->edges().size(), 5999u);
  Pipe_overlay saved(id);
  overlay->save_state(&saved);
  // Equality with the input shows that no vertex was merged, dropped or moved, although points
  // recur and edges cross.
  EXPECT_EQ(std::string(saved.get_value("nodes")), nodes);
}

// The stored form of one variant, as a host would have written it.
struct Round_trip_case {
  // Serves as the stored type, as the name looked up in the registry and as the test name.
  const char* type;
  std::vector<std::pair<const char*, const char*>> keys;
};

class Round_trip : public testing::TestWithParam<Round_trip_case> {
 protected:
  Round_trip() {
    // The fill comes first, as it would overwrite the single brighter pixel. The point 20, 20 lies
    // inside both region_keys and circle_keys: it is about 11.2 from the circle's centre 30, 25,
    // under the radius of 12.
    image.storage_m.fill(100);
    image.storage_m.set(20, 20, 300);
    host.pipe.image_m = &image;
    host.pipe.spacing_m.pixel_spacing_m.set(0.2, 0.2);
  }

  // Restores `record` into a new overlay made by the registry, lays it out
  // and lets it store itself; returns what the store then holds.
  Pipe_overlay store_through_registry(const Pipe_overlay& record, int id) {
    const char* type = record.get_value("type");
    std::unique_ptr<QK_Overlay> overlay =
        make_overlay(type != nullptr ? type : "", &host.view, nullptr);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is noted
    // here and the early return keeps the null overlay from being used.
    EXPECT_NE(overlay, nullptr) << (type != nullptr ? type : "no type");
    if (overlay == nullptr) return Pipe_overlay(0);
    overlay->set_pipe(&host.pipe);
    overlay->set_id(id);
    // The restore takes a pointer to a record it may change, so it gets a copy, whose id is set to
    // match the overlay's.
    Pipe_overlay copy = record;
    copy.set_id(static_cast<unsigned>(id));
    overlay->restore_state_ex(&copy);
    overlay->set(&surface, 0, 0, 400, 300);
    // The record for this id is added before saving; save_state() without an argument goes to the
    // host's store, and the result is read back under the same pair of 0 and id.
    host.store.add_record(0, id);
    overlay->save_state();
    return host.store.records_m.at({0, id});
  }

  // These members are built before the constructor body links the pipe to the image, and they
  // outlive the overlays, which are local to store_through_registry.
  Test_host host;
  Recording_display surface{400, 300};
  Stat_test_image image{100, 80, Pixel_storage::unsigned_16};
};

// Compares the first save with the second, not with the handwritten record, which lacks keys the
// overlay adds itself, such as res. The two passes use ids 1 and 2, so each has its own record in
// the store.
TEST_P(Round_trip, SaveRestoreSaveGivesTheSameRecord) {
  Pipe_overlay written(1);
  written.put_value("type", GetParam().type);
  for (const auto& [key, value] : GetParam().keys) written.put_value(key, value);
  const Pipe_overlay first = store_through_registry(written, 1);
  ASSERT_STREQ(first.get_value("type"), GetParam().type);
  // Checked separately because EXPECT_STRNE counts a null pointer as different from an empty
  // string and would let a missing key pass.
  ASSERT_NE(first.get_value("res"), nullptr);
  EXPECT_STRNE(first.get_value("res"), "");
  if (std::string(GetParam().type).find("hist") != std::string::npos) {
    EXPECT_NE(first.get_value("histogram"), nullptr);
  }
  const Pipe_overlay second = store_through_registry(first, 2);
  EXPECT_EQ(second.entries(), first.entries());
}

const std::vector<std::pair<const char*, const char*>> region_keys = {
    {"nodes", "10:10;40:12;35:45;12:30;10:10"}, {"rx", "60"}, {"ry", "70"}};
const std::vector<std::pair<const char*, const char*>> circle_keys = {
    {"x", "30"}, {"y", "25"}, {"radius", "12"}, {"rx", "60"}, {"ry", "70"}};

INSTANTIATE_TEST_SUITE_P(Variants, Round_trip,
                         testing::Values(Round_trip_case{"measure_area", region_keys},
                                         Round_trip_case{"measure_stat_area", region_keys},
                                         Round_trip_case{"measure_nm_stat_area", region_keys},
                                         Round_trip_case{"measure_hist_area", region_keys},
                                         Round_trip_case{"measure_stat_circ", circle_keys},
                                         Round_trip_case{"measure_nm_stat_circ", circle_keys},
                                         Round_trip_case{"measure_hist_circ", circle_keys}),
                         [](const testing::TestParamInfo<Round_trip_case>& info) {
                           return std::string(info.param.type);
                         });

// A circle whose stored radius restore cuts to the coordinate bound: its
// label, and the histogram placed beside it, must be stored where restore
// puts them, within the same bound (the records fuzz target found the
// histogram window past it).
const std::vector<std::pair<const char*, const char*>> far_circle_keys = {
    {"x", "56"}, {"y", "20"}, {"radius", "6836480"}, {"ry", "40"}};

// The separate prefix lets these cases reuse type names from the Variants group without a clash of
// test names.
INSTANTIATE_TEST_SUITE_P(FarBeyondTheBound, Round_trip,
                         testing::Values(Round_trip_case{"measure_stat_circ", far_circle_keys},
                                         Round_trip_case{"measure_hist_circ", far_circle_keys}),
                         [](const testing::TestParamInfo<Round_trip_case>& info) {
                           return std::string(info.param.type);
                         });

}  // namespace

namespace {

// Junk from a small alphabet of the stored forms: digits, signs, separators,
// huge numbers.
std::string junk(std::mt19937& random) {
  static const char* const pieces[] = {"0",           "7",  "-3", "12",         ":",
                                       ";",           ";;", "x",  " ",          "99999999999",
                                       "-2147483648", "40", "+5", "2147483647", "1e9"};
  std::string text;
  // Gives 0 to 39 pieces, so the text can be empty. Pieces are joined with nothing between them:
  // "7" followed by "12" reads as 712.
  const int n = static_cast<int>(random() % 40);
  for (int i = 0; i < n; ++i) text += pieces[random() % (sizeof pieces / sizeof *pieces)];
  return text;
}

// Runs 60 junk records through each of the seven variants. Apart from the check that the registry
// knows the type, nothing is compared: the test passes if every step returns.
TEST(Stat_damaged_records, NoVariantCrashesOnJunk) {
  Log_capture log;  // the warnings of the junk are expected
  Test_host host;
  Recording_display surface(400, 300);
  Stat_test_image image(60, 50, Pixel_storage::signed_16);
  image.storage_m.fill(-5);
  host.pipe.image_m = &image;
  // The fixed seed makes a failure repeatable. All rounds draw from this one generator, so a new
  // key, type or draw changes the junk of everything after it.
  std::mt19937 random(17);
  const char* const keys[] = {"nodes", "x",  "y",  "radius",    "rx",       "ry",
                              "sx",    "sy", "ex", "histogram", "precision"};
  for (const char* type :
       {"measure_area", "measure_stat_area", "measure_nm_stat_area", "measure_hist_area",
        "measure_stat_circ", "measure_nm_stat_circ", "measure_hist_circ"}) {
    for (int round = 0; round < 60; ++round) {
      Pipe_overlay record(3);
      record.put_value("type", type);
      // Each key is left out about one time in three, so missing keys are mixed with damaged ones.
      for (const char* key : keys)
        if (random() % 3 != 0) record.put_value(key, junk(random));
      std::unique_ptr<QK_Overlay> overlay = make_overlay(type, &host.view, nullptr);
      ASSERT_NE(overlay, nullptr);
      overlay->set_pipe(&host.pipe);
      overlay->set_id(3);
      overlay->restore_state_ex(&record);
      overlay->set(&surface, 0, 0, 400, 300);
      // The modulo keeps the point within the 400 by 300 area just laid out.
      overlay->pick(static_cast<int>(random() % 400), static_cast<int>(random() % 300));
      overlay->set_picked();
      overlay->draw();
      overlay->rotate(90);
      overlay->flip(1);
      host.store.add_record(0, 3);
      overlay->save_state();
      // The surface is shared by all rounds, so it is cleared before the next overlay draws on it.
      surface.clear();
    }
  }
}

}  // namespace
