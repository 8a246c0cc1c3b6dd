// Stored records of the line, the distance and the angle: the round trip
// through the view's store and the type registry, and damaged records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "annotation/line_overlay.h"
#include "host/pipe_overlay.h"
#include "measure/angle_overlay.h"
#include "measure/distance_overlay.h"
#include "overlay/overlay_registry.h"
#include "overlay/record_keys.h"
#include "tests/annotation/line_test_host.h"

namespace {

using line_test::pane;

using Entries = std::vector<State_dictionary::Entry>;

// Holds one host with its view, pipe and record store, plus a recording surface, so that an
// overlay can be drawn, saved and restored against the same record. Records live in the store
// under the pair {0, id}. restore() and stored() both go by that id, so a test must give the
// overlay it saves the id it later restores.
class Records_test : public ::testing::Test {
 protected:
  // A restored overlay of the record's type, laid out on the pane.
  std::unique_ptr<QK_Overlay> restore(int id) {
    // The pointer is null when the record has no "type" key, and it is checked before
    // make_overlay() uses it. Both early returns hand back nullptr, so callers assert on the
    // result first.
    const char* type = stored(id).get_value("type");
    if (type == nullptr) return nullptr;
    std::unique_ptr<QK_Overlay> overlay = make_overlay(type, &host.view, nullptr);
    if (!overlay) return nullptr;
    // The pipe and the id are set before restore_state(), which gets no record here and has to
    // find the one stored under this id. set() comes last, so that the layout works on the
    // restored coordinates.
    overlay->set_pipe(&host.pipe);
    overlay->set_id(id);
    overlay->restore_state();
    overlay->set(&surface, 0, 0, pane, pane);
    return overlay;
  }
  Pipe_overlay& stored(int id) { return host.store.records_m[{0, id}]; }
  // Drives an overlay through the clicks the host routes to it.
  static void click(QK_Overlay& o, int x, int y) {
    // pick() goes before the press, because a press follows a hit test at the same point. Press
    // and release share one position, so a click sets a point without dragging it.
    o.pick(x, y);
    o.button_press(x, y, 1, 0, 0, nullptr);
    o.button_release(x, y, 1, 0, 0, nullptr);
  }

  Test_host host;
  Recording_display surface{pane, pane};
};

// Runs each type through draw, save, restore and second save, and expects the second save to
// reproduce the first record entry for entry. A key that is written but not read back, or is
// rounded on the way, would show up as a difference.
TEST_F(Records_test, SaveRestoreThroughTheRegistryAndSaveAgain) {
  struct Case {
    const char* type;
    std::vector<QK_Point> clicks;
  };
  // With a scale of 2 the pane and image coordinates differ: the click at (300, 180) is image
  // point (150, 90). A device pixel is 0.1 / 2 = 0.05 mm, so the distance also has a precision to
  // carry through the record.
  host.pipe.spacing_m.pixel_spacing_m.set(0.1, 0.1);
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  const Case cases[] = {
      {"annotation_line", {{100, 100}, {300, 180}}},
      {"measure_distance", {{100, 100}, {300, 180}}},
      {"measure_angle", {{100, 100}, {200, 100}, {300, 300}, {300, 200}}},
  };
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Each case takes a new id, since all of them write to the same store and would otherwise
    // overwrite one another.
    ++id;
    std::unique_ptr<QK_Overlay> drawn = make_overlay(c.type, &host.view, nullptr);
    ASSERT_TRUE(drawn);
    drawn->set_pipe(&host.pipe);
    drawn->set_id(id);
    drawn->set(&surface, 0, 0, pane, pane);
    for (const QK_Point& p : c.clicks) click(*drawn, p.x_m, p.y_m);
    drawn->deactivate();
    host.store.add_record(0, id);  // the host creates the record
    drawn->save_state();
    // This has to be a copy. stored() returns a reference to the record that the second save
    // writes to, so a reference would only compare the record with itself.
    const Pipe_overlay first = stored(id);
    // A null value must stop the test here, because building a std::string from a null pointer is
    // undefined.
    ASSERT_NE(first.get_value("type"), nullptr);
    EXPECT_EQ(std::string(first.get_value("type")), c.type);

    std::unique_ptr<QK_Overlay> restored = restore(id);
    ASSERT_TRUE(restored);
    // Counted after the restore and before the second save, so the notifications of the first save
    // are left out and only the repeated save is judged.
    const std::size_t changes = host.store.changes_m.size();
    restored->save_state();
    EXPECT_EQ(stored(id).entries(), first.entries());
    EXPECT_EQ(host.store.changes_m.size(), changes);  // an equal record notifies nobody
  }
}

// One damaged record, with the keys to store, the exact messages expected in their order, and the
// entries expected after a restore and a save. An empty saved_again skips that last comparison; it
// does not mean that nothing is written.
struct Damaged_case {
  const char* name;
  Entries record;
  std::vector<std::string> log;
  Entries saved_again;  // the class keys written after the restore
};

class Damaged_records_test : public Records_test,
                             public ::testing::WithParamInterface<Damaged_case> {};

// Two overlays are restored from the same record. The first is checked for its messages and then
// put through drawing, picking, dragging and the tooltip; the second only saves, to show which
// values the restore made of the damaged ones.
TEST_P(Damaged_records_test, RestoreWithTheMessagesAndStaySound) {
  const Damaged_case& c = GetParam();
  Pipe_overlay& record = host.store.add_record(0, 7);
  for (const auto& [key, value] : c.record) record.put_value(key, value);
  // Capturing starts just before restore(), so the expected list also covers the layout that
  // restore() does through set(), but not the drawing and the events below.
  Log_capture log;
  std::unique_ptr<QK_Overlay> overlay = restore(7);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(log.texts(), c.log);

  // Drawn, hit and dragged without undefined behaviour.
  overlay->set_picked();
  overlay->draw();
  overlay->pick(100, 100);
  overlay->set_picked();  // as the host does for the overlay it activates
  overlay->button_press(100, 100, 1, 0, 0, nullptr);
  overlay->set_picked();
  overlay->pointer_drag(120, 120, 1, 0, 0, nullptr);
  overlay->button_release(120, 120, 1, 0, 0, nullptr);
  // Both are only there to receive output. The tooltip call has no expectation, since the label
  // may be anywhere after such a record.
  CRect area;
  std::string tip;
  overlay->get_mouse_tooltip_text(CPoint(10, 10), area, tip);

  if (c.saved_again.empty()) return;
  overlay->deactivate();
  // The temporary overlay lives until the end of the full expression, so save_state() still runs
  // on a live object.
  restore(7)->save_state();  // a fresh restore, undisturbed by the events
  Entries saved;
  // "res" and "archived" are left out, so the comparison covers the type, the coordinates and the
  // remaining keys of the class.
  for (const auto& entry : stored(7).entries())
    if (entry.first != "res" && entry.first != "archived") saved.push_back(entry);
  EXPECT_EQ(saved, c.saved_again);
}

// The limit as text. Stored coordinates beyond it are clamped on restore, so
// "99999999999999999999" is saved again as this value and its negative counterpart as the same
// digits with a minus sign.
const std::string huge = std::to_string(stored_coordinate_limit);
const std::string line_warning = "Line_overlay::restore_state - WARNING - ";
const std::string distance_warning = "Distance_overlay::restore_state - WARNING - ";
const std::string angle_error = "Angle_overlay::restore_state - ERROR - ";

// An absent key is logged and read as 0, while a key with an unusable value is read without a
// message: "abc" gives 0 and " 12px" gives 12. A precision of -9 is not written back, which is how
// automatic precision is stored. The case name becomes part of the test name, so it must be unique
// and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Line_distance_angle, Damaged_records_test,
    ::testing::Values(
        Damaged_case{
            "line_without_keys",
            {{"type", "annotation_line"}},
            {line_warning + "Start X-coordinate is not set properly.",
             line_warning + "Start Y-coordinate is not set properly.",
             line_warning + "End X-coordinate is not set properly.",
             line_warning + "End Y-coordinate is not set properly."},
            {{"type", "annotation_line"}, {"sx", "0"}, {"sy", "0"}, {"ex", "0"}, {"ey", "0"}}},
        Damaged_case{"line_with_text_and_enormous_numbers",
                     {{"type", "annotation_line"},
                      {"sx", "abc"},
                      {"sy", "-99999999999999999999"},
                      {"ex", "99999999999999999999"},
                      {"ey", " 12px"}},
                     {},
                     {{"type", "annotation_line"},
                      {"sx", "0"},
                      {"sy", "-" + huge},
                      {"ex", huge},
                      {"ey", "12"}}},
        Damaged_case{"distance_without_label_or_with_wild_precision",
                     {{"type", "measure_distance"},
                      {"sx", "10"},
                      {"sy", "10"},
                      {"ex", "2147483647"},
                      {"ey", "-2147483648"},
                      {"precision", "2147483647"}},
                     {distance_warning + "Origin X-coordinate is not set properly.",
                      distance_warning + "Origin Y-coordinate is not set properly."},
                     {}},
        Damaged_case{"distance_with_negative_precision",
                     {{"type", "measure_distance"},
                      {"sx", "10"},
                      {"sy", "10"},
                      {"ex", "20"},
                      {"ey", "10"},
                      {"rx", "30"},
                      {"ry", "30"},
                      {"precision", "-9"}},
                     {},
                     {{"type", "measure_distance"},
                      {"sx", "10"},
                      {"sy", "10"},
                      {"ex", "20"},
                      {"ey", "10"},
                      {"rx", "30"},
                      {"ry", "30"},
                      {"man_calibrated", "0"},
                      {"nsqc", "1"}}},
        Damaged_case{"angle_without_keys",
                     {{"type", "measure_angle"}},
                     {angle_error + "Start X-coordinate 1 not set properly.",
                      angle_error + "Start Y-coordinate 1 not set properly.",
                      angle_error + "End X-coordinate 1 not set properly.",
                      angle_error + "End Y-coordinate 1 not set properly.",
                      angle_error + "Start X-coordinate 2 not set properly.",
                      angle_error + "Start Y-coordinate 2 not set properly.",
                      angle_error + "End X-coordinate 2 not set properly.",
                      angle_error + "End Y-coordinate 2 not set properly.",
                      angle_error + "Origin X-coordinate not set properly.",
                      angle_error + "Origin Y-coordinate not set properly."},
                     {}},
        Damaged_case{"angle_with_enormous_numbers",
                     {{"type", "measure_angle"},
                      {"s1x", "2147483647"},
                      {"s1y", "2147483647"},
                      {"e1x", "-2147483648"},
                      {"e1y", "7"},
                      {"s2x", "1e9"},
                      {"s2y", "0"},
                      {"e2x", "x"},
                      {"e2y", "99999999999"},
                      {"rx", "-99999999999"},
                      {"ry", "0"}},
                     {},
                     {}}),
    [](const ::testing::TestParamInfo<Damaged_case>& info) { return info.param.name; });

}  // namespace
