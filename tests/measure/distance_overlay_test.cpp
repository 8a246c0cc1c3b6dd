// Distance_overlay: the label's placement, connector, hit and drag, the
// pictures, the tooltip, the tissue region and the record.
#include <gtest/gtest.h>

#include "host/pipe_overlay.h"
#include "overlay/result_label.h"
#include "tests/measure/distance_test_host.h"

namespace {

using distance_test::Distance_fixture;
using line_test::pane;

// Each axis moves on its own by the offset, towards the origin plus half the size. In the fourth
// case the centre is x = 100 + 200 / 2 = 200, so 150 becomes 170. In the last one 101 / 2
// truncates to 50, so x = 50 already counts as right of the centre and goes to 30; with 50.5 it
// would go to 70.
TEST(Result_label_placement, MovesTowardsTheViewportCentre) {
  struct Case {
    const char* name;
    QK_Point point;
    Viewport vp;
    QK_Point expected;
  };
  const Case cases[] = {
      {"upper left", {100, 100}, {0, 0, 512, 512}, {120, 120}},
      {"lower right", {400, 300}, {0, 0, 512, 512}, {380, 280}},
      {"the centre itself counts as right and below", {256, 256}, {0, 0, 512, 512}, {236, 236}},
      {"the viewport's origin shifts the centre", {150, 150}, {100, 0, 200, 512}, {170, 170}},
      {"odd sizes truncate the half", {50, 48}, {0, 0, 101, 99}, {30, 68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toward_viewport_center(c.point, 20, c.vp), c.expected);
  }
}

// The start is the first point plus a tenth of the difference, with 0.5 added before truncating
// towards zero. That rounds positive differences to the nearest pixel but not negative ones: a
// difference of 5 gives trunc(0.5 + 0.5) = 1 and 4 gives trunc(0.9) = 0, while -10 gives
// trunc(-0.5) = 0 instead of -1.
TEST(Result_label_connector, StartsATenthAlongTheEdge) {
  struct Case {
    QK_Point first;
    QK_Point second;
    QK_Point expected;
  };
  const Case cases[] = {
      {{0, 0}, {100, -100}, {10, -9}},  // trunc(-10 + 0.5) = -9
      {{0, 0}, {4, 0}, {0, 0}},
      {{0, 0}, {5, 0}, {1, 0}},
      {{10, 10}, {0, 0}, {10, 10}},  // trunc(-0.5) = 0
      {{100, 100}, {300, 100}, {120, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(connector_start(c.first, c.second), c.expected);
}

// Adds nothing to the shared fixture; it only gives the label tests a suite of their own.
class Distance_label_test : public Distance_fixture {};

// The order of calls is part of the expectation: the line comes before the label, and within each
// the black shadow comes before the white figure, or it would cover it. The shadow of the
// horizontal line is shifted down by one, that of the vertical connector to the right, and that of
// the text both ways. The line style returns to 0 after each connector, so the dashes do not
// spread to what is drawn next.
TEST_F(Distance_label_test, RetainedPictureOfLineLabelAndConnector) {
  build_inactive({100, 100}, {300, 100});
  const std::vector<std::string> expected = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 2",
      "add_line 100,101 300,101",
      "set_color #ffffff",
      "add_line 100,100 300,100",
      "reset_clip",
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 1",
      "add_string 121,121 \"Not calibrated.\" helvetica 12 0 m0 o0",
      "set_line_style 1",
      "add_line 121,100 121,120",
      "set_line_style 0",
      "set_color #ffffff",
      "add_string 120,120 \"Not calibrated.\" helvetica 12 0 m0 o0",
      "set_line_style 1",
      "add_line 120,100 120,120",
      "set_line_style 0",
      "reset_clip",
  };
  EXPECT_EQ(calls_of_set(), expected);
}

// An active distance is drawn with draw_ calls in place of the retained add_ calls, and it has
// handles around both ends, such as 98 to 102 around (100, 100). The 200 pixels at 0.1 mm print as
// "20.0 mm", with the decimal kept.
TEST_F(Distance_label_test, ImmediatePictureOfTheActiveDistance) {
  host.pipe.spacing_m.pixel_spacing_m.set(0.1, 0.1);  // 0.1 mm a device pixel: one decimal
  build({100, 100}, {300, 100});
  const std::vector<std::string> expected = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 2",
      "draw_rectangle 99,99 103,103 f1",
      "draw_rectangle 299,99 303,103 f1",
      "draw_line 100,101 300,101",
      "set_color #ffffff",
      "draw_line 100,100 300,100",
      "draw_rectangle 98,98 102,102 f1",
      "draw_rectangle 298,98 302,102 f1",
      "reset_clip",
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 1",
      "draw_string 121,121 \"20.0 mm\" helvetica 12 0 m0 o0",
      "set_line_style 1",
      "draw_line 121,100 121,120",
      "set_line_style 0",
      "set_color #ffffff",
      "draw_string 120,120 \"20.0 mm\" helvetica 12 0 m0 o0",
      "set_line_style 1",
      "draw_line 120,100 120,120",
      "set_line_style 0",
      "reset_clip",
  };
  EXPECT_EQ(calls_of_draw(), expected);
}

TEST_F(Distance_label_test, PlacedOnceInImagePixels) {
  // The offset is read when the overlay is created, so it has to be configured before recreate();
  // the overlay built by the fixture would keep its old one.
  host.app.config_m["overlay.result_offset"] = "30";
  recreate();
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  build({100, 100}, {300, 100});  // image (50, 50) to (150, 50)
  // The offset counts in pane pixels: the first end at pane (100, 100) moves by 30 to (130, 130),
  // which at scale 2 is image (65, 65).
  EXPECT_EQ(label_at(), QK_Point(65, 65));
  press(100, 100);  // drag the first end elsewhere: the label stays
  drag(200, 300);
  release(200, 300);
  EXPECT_EQ(label_at(), QK_Point(65, 65));
}

// The x of the label holds label_not_placed_x until there is a complete line. Neither moving the
// pointer nor drawing the unfinished line may place it, because placement happens once and would
// then rest on a provisional end.
TEST_F(Distance_label_test, NotPlacedUntilTheLineIsComplete) {
  click(100, 100);
  move(300, 100);
  EXPECT_EQ(label_at().x_m, label_not_placed_x);
  calls_of_draw();
  EXPECT_EQ(label_at().x_m, label_not_placed_x);
}

// The grab offset is the press point minus the label position, (150, 115) - (120, 120) = (30, -5),
// and is subtracted from each later pointer position: (200, 200) puts the label at (170, 205).
// Without it the label would jump to the pointer.
TEST_F(Distance_label_test, TheBoxHitDragsTheLabelKeepingTheGrabOffset) {
  build_inactive({100, 100}, {300, 100});  // label "Not calibrated." at (120, 120)
  // Box: x in [120, 210), y in [111, 123) for helvetica 12.
  ASSERT_EQ(pick(209, 111), 1);
  ASSERT_EQ(press(150, 115), 1);
  EXPECT_EQ(overlay->result_drag_m, 1);
  EXPECT_EQ(overlay->result_grab_m, QK_Point(30, -5));
  // A label drag is kept in result_drag_m, apart from the drag state of the line, so the line must
  // stay where it is throughout.
  EXPECT_EQ(overlay->drag_state_m, Line_overlay::NOTHING);

  EXPECT_EQ(drag(200, 200), 1);
  EXPECT_EQ(label_at(), QK_Point(170, 205));
  EXPECT_EQ(drag(pane - 10, 210), 1);  // too near the right edge: stays, the drag goes on
  EXPECT_EQ(label_at(), QK_Point(170, 205));
  // One pixel further left is accepted: x = 501 - 30 = 471 and y = 210 + 5 = 215.
  EXPECT_EQ(drag(pane - 11, 210), 1);
  EXPECT_EQ(label_at(), QK_Point(471, 215));
  EXPECT_EQ(overlay->line_m, QK_Line(100, 100, 300, 100));

  // Taken after the drags, so the comparison below shows that the release alone reports exactly
  // one change. The release also moves the label a last time, to (300 - 30, 300 + 5).
  const int dirty_before = dirty.count();
  EXPECT_EQ(release(300, 300), 1);
  EXPECT_EQ(label_at(), QK_Point(270, 305));
  EXPECT_EQ(overlay->result_drag_m, 0);
  EXPECT_EQ(dirty.count(), dirty_before + 1);
}

// The point (121, 108) is one pixel beside the connector and above the top of the text box at y =
// 111, so only the connector can be hit. The grab offset is then zero, and the label itself goes
// to the pointer.
TEST_F(Distance_label_test, TheConnectorHitDragsTheLabelWithoutOffset) {
  build_inactive({100, 100}, {300, 100});  // connector (120, 100) to (120, 120)
  EXPECT_EQ(pick(121, 108), 1);
  EXPECT_EQ(overlay->result_drag_m, 0);  // pick() gives no Drag_state
  press(121, 108);
  EXPECT_EQ(overlay->result_drag_m, 1);
  EXPECT_EQ(overlay->result_grab_m, QK_Point(0, 0));
  drag(50, 400);
  EXPECT_EQ(label_at(), QK_Point(50, 400));
}

// The line is tested before the label, so its ends and body stay within reach where the connector
// meets it. A miss resets the passed state to NOTHING, which is why the same variable can be used
// again without clearing it.
TEST_F(Distance_label_test, TheLineWinsOverTheLabel) {
  build_inactive({100, 100}, {300, 100});
  Line_overlay::Drag_state ds = Line_overlay::NOTHING;
  EXPECT_EQ(overlay->pick_test(120, 102, &ds), 1);  // on the line and the connector
  EXPECT_EQ(ds, Line_overlay::WHOLE_LINE);
  EXPECT_EQ(overlay->result_drag_m, 0);
  EXPECT_EQ(overlay->pick_test(400, 400, &ds), 0);
  EXPECT_EQ(ds, Line_overlay::NOTHING);
}

TEST_F(Distance_label_test, TooltipShowsTheDescriptionOverTheLabel) {
  class Offset_pipeline : public Test_pipeline {
   public:
    // With this origin the label at image (120, 120) appears on the pane at (150, 160), and its
    // box covers x in [150, 180) and y in [151, 163).
    void get_viewport_origin(int& x, int& y) const override {
      x = 30;
      y = 40;
    }
  };
  Offset_pipeline pipe;
  pipe.spacing_m.imager_pixel_spacing_m.set(0.1, 0.1);
  overlay->set_pipe(&pipe);
  build_inactive({100, 100}, {300, 100});  // "20 mm" at (120, 120): extent 5 x 6 wide, 9 + 3
  // Arbitrary values, so that a write to the rectangle would be noticed by the check below.
  CRect area(1, 2, 3, 4);
  std::string text;
  EXPECT_EQ(base().get_mouse_tooltip_text(CPoint(150, 155), area, text), 1);
  EXPECT_EQ(text, "Distance measurement:\n  20 mm\n based on Imager Pixel Spacing (0018,1164).");
  EXPECT_EQ(area, CRect(1, 2, 3, 4));
  // Cleared so that the final check shows that a miss writes no text.
  text.clear();
  EXPECT_EQ(base().get_mouse_tooltip_text(CPoint(120, 120), area, text), 0);  // pane position
  EXPECT_EQ(base().get_mouse_tooltip_text(CPoint(180, 160), area, text), 0);  // x = P.x + width
  EXPECT_EQ(text, "");
}

// The region runs from 50 to 400 on both axes, borders included, although its corners are given in
// reverse. A refused drag returns 0 and leaves the line as it was, yet the drag goes on: the next
// position inside is accepted.
TEST_F(Distance_label_test, TheTissueRegionLimitsPressesAndDrags) {
  host.pipe.tissue_result_m = 1;
  host.pipe.tissue_region_m = QK_Rectangle(400, 400, 50, 50);  // corners in either order
  build({100, 100}, {300, 100});
  EXPECT_EQ(press(40, 100), 0);  // outside: not even picked as the first end
  ASSERT_EQ(press(300, 100), 1);
  EXPECT_EQ(drag(450, 100), 0);
  EXPECT_EQ(overlay->line_m.second_m, QK_Point(300, 100));
  EXPECT_EQ(drag(400, 400), 1);  // the border is inside
  EXPECT_EQ(release(400, 400), 1);
  ASSERT_EQ(press(250, 250), 1);  // the body, line (100,100)-(400,400)
  EXPECT_EQ(drag(260, 250), 0);   // its second end would leave the region
  // Ten pixels left of the press point moves both ends by -10, to x = 90 and x = 390, which are
  // both inside.
  EXPECT_EQ(drag(240, 250), 1);
  EXPECT_EQ(overlay->line_m, QK_Line(90, 100, 390, 400));
}

// Each call returns 0 and logs one message under its own method name. The line is built first,
// because it needs the pipe that is then taken away.
TEST_F(Distance_label_test, WithoutAPipelineLabelOperationsLog) {
  build({100, 100}, {300, 100});
  overlay->set_pipe(nullptr);
  Log_capture log;
  CRect area;
  std::string text;
  EXPECT_EQ(base().get_mouse_tooltip_text(CPoint(0, 0), area, text), 0);
  EXPECT_EQ(drag(10, 10), 0);
  EXPECT_EQ(release(10, 10), 0);
  const std::vector<std::string> expected = {
      "Distance_overlay::get_mouse_tooltip_text - ERROR - Pipe not specified.",
      "Distance_overlay::pointer_drag - ERROR - Pipe not specified.",
      "Distance_overlay::button_release - ERROR - Pipe not specified.",
  };
  EXPECT_EQ(log.texts(), expected);
}

class Distance_record_test : public Distance_fixture {};

// The entries are compared as a sequence, so a changed key order fails as well as a changed value.
// The pair rx, ry is the label position, and precision is 1 because a device pixel is 0.1 mm here.
TEST_F(Distance_record_test, KeysInOrder) {
  host.pipe.spacing_m.pixel_spacing_m.set(0.1, 0.1);
  build_inactive({100, 100}, {300, 100});
  Pipe_overlay record(1);
  overlay->save_state(&record);
  const std::vector<State_dictionary::Entry> expected = {
      {"type", "measure_distance"},
      {"sx", "100"},
      {"sy", "100"},
      {"ex", "300"},
      {"ey", "100"},
      {"rx", "120"},
      {"ry", "120"},
      {"res", "20.0 mm"},
      {"precision", "1"},
      {"man_calibrated", "0"},
      {"nsqc", "1"},
  };
  EXPECT_EQ(record.entries(), expected);
}

TEST_F(Distance_record_test, AnEmptyResultIsCalculatedAndALongOneCut) {
  host.app.translations_m["Not calibrated"] = "Nicht kalibriert, bitte kalibrieren";
  // create() sets the line without calculating, so the label is still empty and save_state() has
  // to calculate the text itself.
  overlay->create(0, 0, 10, 0);
  Pipe_overlay record(1);
  overlay->save_state(&record);
  ASSERT_NE(record.get_value("res"), nullptr);
  EXPECT_EQ(std::string(record.get_value("res")), "Nicht kalibriert, bitte kalibri");
  EXPECT_EQ(std::string(record.get_value("res")).size(), Distance_overlay::stored_result_length);
  EXPECT_EQ(record.get_value("precision"), nullptr);  // automatic
}

TEST_F(Distance_record_test, RestoresLabelAndPrecision) {
  Pipe_overlay record(1);
  // The first element names the pair type and the other braced elements convert to it; with plain
  // braces throughout, no element type could be deduced.
  for (const auto& [key, value] : {std::pair{"sx", "1"},
                                   {"sy", "2"},
                                   {"ex", "3"},
                                   {"ey", "4"},
                                   {"rx", "70"},
                                   {"ry", "80"},
                                   {"precision", "3"},
                                   {"res", "ignored"}})
    record.put_value(key, value);
  Log_capture log;
  overlay->restore_state(&record);
  EXPECT_EQ(overlay->line_m, QK_Line(1, 2, 3, 4));
  EXPECT_EQ(label_at(), QK_Point(70, 80));
  EXPECT_EQ(overlay->precision_m, 3);
  EXPECT_EQ(overlay->create_state_m, 2);
  // The stored "res" is not taken over. The text stays empty until the next calculation, so it
  // cannot disagree with the current spacing.
  EXPECT_EQ(label(), "");
  EXPECT_TRUE(log.texts().empty());
}

// A stored x this far left counts as not placed. The layout then places the label afresh, 20
// pixels from the first end in both directions, and the stored y of 5 is dropped along with the x.
TEST_F(Distance_record_test, AStoredLabelFarLeftIsPlacedAgain) {
  Pipe_overlay record(1);
  for (const auto& [key, value] : {std::pair{"sx", "100"},
                                   {"sy", "100"},
                                   {"ex", "300"},
                                   {"ey", "100"},
                                   {"rx", "-20000"},
                                   {"ry", "5"}})
    record.put_value(key, value);
  overlay->restore_state(&record);
  layout();
  EXPECT_EQ(label_at(), QK_Point(120, 120));
}

}  // namespace
