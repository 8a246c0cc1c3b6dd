// Angle_overlay: construction by clicks or gestures, the vertex key,
// editing, the closing line, the label, the pictures and the record.
#include "measure/angle_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/pipe_overlay.h"
#include "tests/annotation/line_test_host.h"

namespace {

using line_test::Overlay_fixture;
using line_test::pane;

// Makes inherited members public through using-declarations, so that the tests can read the
// construction and drag state and also set lines directly, without going through mouse events.
class Open_angle : public Angle_overlay {
 public:
  using Angle_overlay::Angle_overlay;
  using Angle_overlay::angle_position_m;
  using Angle_overlay::click_threshold_m;
  using Angle_overlay::closing_line;
  using Angle_overlay::create_state_m;
  using Angle_overlay::drag_state_m;
  using Angle_overlay::first_line_m;
  using Angle_overlay::pick_test;
  using Angle_overlay::restore_state;
  using Angle_overlay::result_drag_m;
  using Angle_overlay::result_offset_m;
  using Angle_overlay::result_string_m;
  using Angle_overlay::save_state;
  using Angle_overlay::second_line_m;
  using Angle_overlay::vertex_key_m;
};

class Angle_test : public Overlay_fixture<Open_angle> {
 protected:
  // A right angle with a shared vertex at (200, 100), drawn with the vertex key.
  void build_right_angle() {
    // Two clicks finish the first line, and the vertex key ties the start of the second to its
    // end. The press completes the angle but leaves the new end being dragged, so the release is
    // needed to end that drag, and the key release to clear the vertex flag.
    click(100, 100);
    click(200, 100);
    key(Angle_overlay::vertex_key);
    press(200, 0);
    release(200, 0);
    overlay->key_release(0, 0, Angle_overlay::vertex_key, 0, 0, 0, 0, 0, nullptr);
  }
  const std::string& label() const { return overlay->result_string_m.text_m; }
};

// Follows create_state_m through construction: 1 after the first end, 2 once the first line is
// finished, 3 when the second line has its own start, 4 when the angle is complete. In state 2 the
// second line is previewed from the end of the first; without the vertex key, the third click
// drops that start and begins at the clicked point.
TEST_F(Angle_test, FourClicksDrawTwoSeparateLines) {
  click(100, 100);
  EXPECT_EQ(overlay->create_state_m, 1);
  move(150, 120);
  EXPECT_EQ(overlay->first_line_m, QK_Line(100, 100, 150, 120));
  click(200, 100);
  EXPECT_EQ(overlay->create_state_m, 2);
  move(180, 40);  // the second line is previewed from the vertex
  EXPECT_EQ(overlay->second_line_m, QK_Line(200, 100, 180, 40));
  click(300, 300);
  EXPECT_EQ(overlay->create_state_m, 3);
  EXPECT_EQ(overlay->second_line_m, QK_Line(300, 300, 300, 300));
  move(400, 300);
  EXPECT_EQ(press(300, 200), 1);
  EXPECT_EQ(overlay->create_state_m, 4);
  // The fourth press already completed the angle, so the release acts as an edit and moves the end
  // from (300, 200) to (300, 210). The overlay is marked dirty once for the whole construction.
  EXPECT_EQ(release(300, 210), 1);  // ends the drag of the second line's end
  EXPECT_EQ(overlay->second_line_m, QK_Line(300, 300, 300, 210));
  EXPECT_EQ(dirty.count(), 1);
  // \xB0 is the degree sign in Latin-1. The value in brackets is the supplement, 180 minus the
  // angle, which is why both read 90.0 here.
  EXPECT_EQ(label(), "90.0\xB0 (90.0\xB0)");
}

// A gesture draws a line only if its rounded length is greater than 20. (14, 14) is 19.8 long, and
// 19.8 + 0.5 truncates to 20, still a click; (15, 15) is 21.2 long, which gives 21 and finishes
// the line.
TEST_F(Angle_test, APressDragReleaseBeyondTheThresholdDrawsALine) {
  struct Case {
    const char* name;
    QK_Point release_at;
    int state;
  };
  const Case cases[] = {
      {"a click", {100, 100}, 1},
      {"20 pixels is still a click", {114, 114}, 1},  // trunc(19.8 + 0.5)
      {"21 pixels", {115, 115}, 2},
      {"far", {100, 300}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recreate();
    pick(100, 100);
    press(100, 100);
    drag(c.release_at.x_m, c.release_at.y_m);
    EXPECT_EQ(release(c.release_at.x_m, c.release_at.y_m), 1);
    EXPECT_EQ(overlay->create_state_m, c.state);
    EXPECT_EQ(overlay->first_line_m.second_m, c.release_at);
  }
  // The second line by a gesture as well.
  press(250, 300);
  // Continues with the overlay of the last case, which the loop left in state 2 with its first
  // line finished. Reordering the cases so that a click comes last would break this part.
  drag(250, 200);
  release(250, 200);
  EXPECT_EQ(overlay->create_state_m, 4);
  EXPECT_EQ(overlay->second_line_m, QK_Line(250, 300, 250, 200));
}

TEST_F(Angle_test, TheVertexKeyCompletesTheAngleAtTheThirdPress) {
  click(100, 100);
  click(200, 100);
  EXPECT_EQ(key(Angle_overlay::vertex_key), 1);
  EXPECT_EQ(overlay->vertex_key_m, 1);
  // The press alone completes the angle, before any release. The new end stays attached to the
  // mouse, as the drag state shows, so it can still be adjusted.
  EXPECT_EQ(press(200, 0), 1);
  EXPECT_EQ(overlay->create_state_m, 4);
  EXPECT_EQ(overlay->drag_state_m, Angle_overlay::SECOND_LINE_SECOND_END);
  EXPECT_EQ(overlay->second_line_m, QK_Line(200, 100, 200, 0));
  EXPECT_EQ(overlay->angle_position_m, ANGLE_FIRST_SECOND);
  EXPECT_EQ(label(), "90.0\xB0 (90.0\xB0)");
  EXPECT_EQ(overlay->key_release(0, 0, Angle_overlay::vertex_key, 0, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(overlay->vertex_key_m, 0);
  // Releasing some other key is not handled and returns 0.
  EXPECT_EQ(overlay->key_release(0, 0, 1049, 0, 0, 0, 0, 0, nullptr), 0);
}

TEST_F(Angle_test, TheAngleHonoursThePixelAspectRatio) {
  click(100, 0);
  click(0, 0);
  key(Angle_overlay::vertex_key);
  press(100, 100);
  EXPECT_EQ(label(), "45.0\xB0 (135.0\xB0)");
  // The ratio scales y, so the direction (100, 100) counts as (100, 57.7) and the angle falls from
  // 45 to 30 degrees; its supplement rises from 135 to 150. calculate() is called to redo the
  // label with the new ratio.
  host.pipe.aspect_ratio_m = std::tan(30.0 * 3.14159265358979323846 / 180.0);
  overlay->calculate();
  EXPECT_EQ(label(), "30.0\xB0 (150.0\xB0)");
}

// Both spellings of the setting are accepted, and the correct one wins if both are present;
// without either the threshold is 20. The label offset must stay 20 in every case, so it does not
// follow the threshold.
TEST_F(Angle_test, ClickThresholdFromTheConfiguration) {
  struct Case {
    const char* name;
    const char* right;
    const char* misspelt;
    int threshold;
  };
  const Case cases[] = {
      {"neither", nullptr, nullptr, 20},
      {"the right key", "35", nullptr, 35},
      {"the misspelt key alone", nullptr, "40", 40},
      {"the right key wins", "35", "40", 35},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case so that no setting carries over, and filled before recreate() so that
    // the new overlay finds it.
    host.app.config_m.clear();
    if (c.right != nullptr) host.app.config_m["overlay.click_threshold"] = c.right;
    if (c.misspelt != nullptr) host.app.config_m["overlay.click_threshhold"] = c.misspelt;
    recreate();
    EXPECT_EQ(overlay->click_threshold_m, c.threshold);
    EXPECT_EQ(overlay->result_offset_m, 20);
  }
}

TEST_F(Angle_test, ClosingLineJoinsTheEndsNamedByThePosition) {
  struct Case {
    const char* name;
    QK_Line first;
    QK_Line second;
    Angle_position position;
    QK_Line expected;
  };
  // Eight different coordinates, so that a wrongly chosen end cannot pass unnoticed.
  const QK_Line a(10, 20, 30, 40);
  const QK_Line b(50, 60, 70, 80);
  // With an unknown position the first line's direction sets the rule, and each line then picks
  // its own end by it. A vertical first line selects smaller y: (5, 20) from the first line and
  // (8, 0) from the second. Equal values fall to the second end, and a slanted first line gives
  // both first ends.
  const Case cases[] = {
      {"0", a, b, ANGLE_FIRST_FIRST, {10, 20, 50, 60}},
      {"1", a, b, ANGLE_FIRST_SECOND, {10, 20, 70, 80}},
      {"10", a, b, ANGLE_SECOND_FIRST, {30, 40, 50, 60}},
      {"11", a, b, ANGLE_SECOND_SECOND, {30, 40, 70, 80}},
      {"unknown, vertical first line: smaller y",
       {5, 40, 5, 20},
       {9, 1, 8, 0},
       ANGLE_POSITION_UNKNOWN,
       {5, 20, 8, 0}},
      {"unknown, equal y takes the second end",
       {5, 7, 5, 7},
       {1, 3, 2, 3},
       ANGLE_POSITION_UNKNOWN,
       {5, 7, 2, 3}},
      {"unknown, horizontal first line: smaller x",
       {40, 5, 20, 5},
       {1, 9, 0, 8},
       ANGLE_POSITION_UNKNOWN,
       {20, 5, 0, 8}},
      {"unknown otherwise: the first ends", a, b, ANGLE_POSITION_UNKNOWN, {10, 20, 50, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    overlay->first_line_m = c.first;
    overlay->second_line_m = c.second;
    // The position is set by hand and calculate() is not called, since that could replace it with
    // one derived from the lines.
    overlay->angle_position_m = c.position;
    EXPECT_EQ(overlay->closing_line(), c.expected);
  }
}

TEST_F(Angle_test, RetainedPicture) {
  build_right_angle();
  // Deactivated first, so the expected calls contain no end handles.
  base().deactivate();
  const std::string text = "\"90.0\xB0 (90.0\xB0)\" helvetica 12 0 m0 o0";
  // Each line is drawn twice, first a black shadow one pixel away and then the white line over it.
  // The shadow shifts down for the horizontal line and right for the other two; the label's shifts
  // both ways. The order matters, as later calls paint over earlier ones.
  const std::vector<std::string> expected = {
      "set_clip_rect 0,0 511,511",
      // closing line (100,100)-(200,0), broken
      "set_line_width 1", "set_line_style 2", "set_color #000000", "add_line 101,100 201,0",
      "set_color #ffffff", "add_line 100,100 200,0",
      // first line
      "set_line_width 2", "set_line_style 0", "set_color #000000", "add_line 100,101 200,101",
      "set_color #ffffff", "add_line 100,100 200,100",
      // second line
      "set_line_width 2", "set_line_style 0", "set_color #000000", "add_line 201,100 201,0",
      "set_color #ffffff", "add_line 200,100 200,0",
      // label at (120, 120), connector from (110, 100)
      "set_color #000000", "set_line_width 1", "add_string 121,121 " + text, "set_line_style 1",
      "add_line 111,100 121,120", "set_line_style 0", "set_color #ffffff",
      "add_string 120,120 " + text, "set_line_style 1", "add_line 110,100 120,120",
      "set_line_style 0", "reset_clip"};
  EXPECT_EQ(calls_of_set(), expected);
}

TEST_F(Angle_test, ThePreviewedSecondLineIsBroken) {
  click(100, 100);
  click(200, 100);
  move(200, 0);
  const std::vector<std::string> calls = calls_of_draw();
  // While previewed, the second line is one pixel wide and broken, then width and style are set
  // back. The handles are squares reaching two pixels to each side of an end: 198,98 to 202,102
  // around (200, 100), with their shadows one pixel further.
  const std::vector<std::string> second_line = {"draw_rectangle 199,99 203,103 f1",
                                                "draw_rectangle 199,-1 203,3 f1",
                                                "set_line_width 1",
                                                "set_line_style 2",
                                                "draw_line 201,100 201,0",
                                                "set_color #ffffff",
                                                "draw_line 200,100 200,0",
                                                "set_line_width 2",
                                                "set_line_style 0",
                                                "draw_rectangle 198,98 202,102 f1",
                                                "draw_rectangle 198,-2 202,2 f1",
                                                "reset_clip"};
  // Only the tail of the calls is compared, by walking both lists backwards. The size check keeps
  // that walk from running past the start of the shorter list.
  ASSERT_GE(calls.size(), second_line.size());
  EXPECT_TRUE(std::equal(second_line.rbegin(), second_line.rend(), calls.rbegin()));
  // No closing line and no label before state 3.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "set_line_style 2"), 1);
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& c) { return c.rfind("draw_string", 0) == 0; }),
            0);
}

TEST_F(Angle_test, EditingDragsEndsLinesAndTheLabel) {
  build_right_angle();
  const int dirty_before = dirty.count();
  ASSERT_EQ(press(200, 50), 1);  // the second line's body
  EXPECT_EQ(overlay->drag_state_m, Angle_overlay::SECOND_LINE_WHOLE);
  // Moving a whole line adds the mouse's step to both ends: from (200, 50) to (210, 60) is 10 each
  // way, which turns (200, 100)-(200, 0) into (210, 110)-(210, 10).
  EXPECT_EQ(drag(210, 60), 1);
  EXPECT_EQ(overlay->second_line_m, QK_Line(210, 110, 210, 10));
  EXPECT_EQ(drag(210, pane), 1);  // outside: nothing moves
  EXPECT_EQ(overlay->second_line_m, QK_Line(210, 110, 210, 10));
  // The refused drag did not change the reference point, so the step is counted from (210, 60): 10
  // across and 0 down.
  EXPECT_EQ(release(220, 60), 1);
  EXPECT_EQ(overlay->second_line_m, QK_Line(220, 110, 220, 10));
  EXPECT_EQ(overlay->drag_state_m, Angle_overlay::NOTHING);
  EXPECT_EQ(dirty.count(), dirty_before + 1);

  ASSERT_EQ(press(100, 100), 1);  // the first line's first end
  EXPECT_EQ(overlay->drag_state_m, Angle_overlay::FIRST_LINE_FIRST_END);
  // A release without a drag before it still moves the end to the release point.
  release(90, 80);
  EXPECT_EQ(overlay->first_line_m.first_m, QK_Point(90, 80));

  // The label "90.0° (90.0°)" at (120, 120): 13 bytes of 6 pixels.
  ASSERT_EQ(press(125, 118), 1);
  EXPECT_EQ(overlay->result_drag_m, 1);
  // At 6 pixels a byte the label is 78 pixels wide and would cross the right edge, so it stays
  // where it was.
  EXPECT_EQ(drag(pane - 10, 300), 1);  // too near the right edge
  EXPECT_EQ(overlay->result_string_m.position_m, QK_Point(120, 120));
  // The label was grabbed 5 pixels right of and 2 above its position, and that offset is kept:
  // (305 - 5, 302 + 2) = (300, 304).
  EXPECT_EQ(release(305, 302), 1);
  EXPECT_EQ(overlay->result_string_m.position_m, QK_Point(300, 304));
  EXPECT_EQ(overlay->result_drag_m, 0);
  // One dirty mark for each finished edit: the second line, the first line's end and the label.
  EXPECT_EQ(dirty.count(), dirty_before + 3);
}

TEST_F(Angle_test, APressThatMissesDeactivatesAndReleasesWithoutDragAreRefused) {
  build_right_angle();
  EXPECT_EQ(press(400, 400), 0);
  EXPECT_EQ(base().picked(), 0);
  EXPECT_EQ(overlay->drag_state_m, Angle_overlay::NOTHING);
  // The press that missed started no drag, so this release has nothing to end and is refused.
  EXPECT_EQ(release(400, 400), 0);
  // Picked again because the miss had cleared it; otherwise the next press would meet an overlay
  // that is not selected.
  base().set_picked();
  EXPECT_EQ(press(400, 400, 3), 0);  // other buttons once complete
}

TEST_F(Angle_test, DeletionKeys) {
  build_right_angle();
  // The key code alone does not delete: with the character 'x' the key is refused, and with 8, the
  // backspace character, the overlay is removed from the view and unpicked.
  EXPECT_EQ(key(1024, 'x'), 0);
  EXPECT_TRUE(host.view.removed_m.empty());
  EXPECT_EQ(key(1024, 8), 1);
  EXPECT_EQ(host.view.removed_m.size(), 1u);
  EXPECT_EQ(base().picked(), 0);
}

// Each of the five entry points must check for the pipeline by itself, log exactly one error and
// return 0. Capture begins after the overlay has lost its pipeline, so the count covers only these
// calls.
TEST_F(Angle_test, WithoutAPipelineNothingIsDone) {
  pick(10, 10);
  overlay->set_pipe(nullptr);
  Log_capture log;
  EXPECT_EQ(press(10, 10), 0);
  EXPECT_EQ(release(10, 10), 0);
  EXPECT_EQ(move(10, 10), 0);
  EXPECT_EQ(drag(10, 10), 0);
  EXPECT_EQ(overlay->pick_test(10, 10, nullptr), 0);
  const std::vector<std::string> texts = log.texts();
  ASSERT_EQ(texts.size(), 5u);
  for (const std::string& t : texts) EXPECT_NE(t.find(" - ERROR - No pipe specified."), t.npos);
  EXPECT_EQ(overlay->create_state_m, 0);
}

TEST_F(Angle_test, RecordKeysInOrder) {
  build_right_angle();
  Pipe_overlay record(1);
  overlay->save_state(&record);
  // Entries are compared as a sequence, so a changed order fails as well as a changed value. s1
  // and e1 are the ends of the first line, s2 and e2 those of the second; the shared vertex (200,
  // 100) is therefore stored twice, as e1 and s2.
  const std::vector<State_dictionary::Entry> expected = {
      {"type", "measure_angle"},
      {"s1x", "100"},
      {"s1y", "100"},
      {"e1x", "200"},
      {"e1y", "100"},
      {"s2x", "200"},
      {"s2y", "100"},
      {"e2x", "200"},
      {"e2y", "0"},
      {"rx", "120"},
      {"ry", "120"},
      {"res", "90.0\xB0 (90.0\xB0)"},
      {"man_calibrated", "0"},
      {"nsqc", "1"},
  };
  EXPECT_EQ(record.entries(), expected);
}

TEST_F(Angle_test, ARecordWithoutE2yKeepsItAndIsComplete) {
  // A recognisable old value: 77 must survive because the record has no e2y, while the other three
  // coordinates of the line become 5.
  overlay->second_line_m = QK_Line(0, 0, 0, 77);
  Pipe_overlay record(1);
  for (const char* k : {"s1x", "s1y", "e1x", "e1y", "s2x", "s2y", "e2x", "rx", "ry"})
    record.put_value(k, "5");
  Log_capture log;
  overlay->restore_state(&record);
  EXPECT_EQ(overlay->second_line_m, QK_Line(5, 5, 5, 77));
  // The missing coordinate is logged but does not stop the restore: the overlay counts as
  // complete, so it can be edited instead of waiting for more clicks.
  EXPECT_EQ(overlay->create_state_m, 4);
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Angle_overlay::restore_state - ERROR - End "
                                                  "Y-coordinate 2 not set properly."});
}

}  // namespace
