// Ellipse_overlay: what differs from the line it is edited like: the signed
// radii, the corner drags, the viewport limits, its picture and its record.
#include <gtest/gtest.h>

#include "annotation/ellipse_overlay.h"
#include "tests/annotation/shapes_test_host.h"

namespace {

using namespace shapes_test;

// Drives an ellipse overlay with simulated pointer events and checks the radii, centre, return
// values, drawing calls, log texts and saved record that result. The derived class only makes
// protected members reachable, so the tests can read the drag state and call the pick, save and
// restore functions directly. Many tests start with build(), which has to click the centre before
// it presses the corner, and then press again to grab the centre or a corner, or to hit the rim.
// The sign of the radii depends on which handler wrote them last, so pointer tests expect signed
// values while a record holds magnitudes.
class Open_ellipse : public Ellipse_overlay {
 public:
  using Ellipse_overlay::create_state_m;
  using Ellipse_overlay::drag_state_m;
  using Ellipse_overlay::ellipse_m;
  using Ellipse_overlay::Ellipse_overlay;
  using Ellipse_overlay::pick_test;
  using Ellipse_overlay::restore_state;
  using Ellipse_overlay::save_state;
};

class Ellipse_test : public Overlay_fixture<Open_ellipse> {
 protected:
  // A click places the centre, a second click a corner of the bounding box;
  // the release of that click turns the radii into centre minus corner.
  void build(QK_Point centre, QK_Point corner) {
    click(centre.x_m, centre.y_m);
    // Press and release share one point, so a centre of (200, 200) with the corner (260, 240) ends
    // with the radii (-60, -40). A corner to the lower right therefore leaves both radii negative.
    press(corner.x_m, corner.y_m);
    release(corner.x_m, corner.y_m);
  }
  QK_Point radii() const { return {overlay->ellipse_m.x_radius_m, overlay->ellipse_m.y_radius_m}; }
};

TEST_F(Ellipse_test, RadiiAreSignedAndTheRecordHoldsTheirMagnitudes) {
  click(200, 200);
  EXPECT_EQ(press(230, 220), 1);
  EXPECT_EQ(overlay->drag_state_m, Ellipse_overlay::CORNER);
  EXPECT_EQ(radii(), QK_Point(30, 20));  // pointer minus centre
  EXPECT_EQ(release(230, 220), 1);
  EXPECT_EQ(radii(), QK_Point(-30, -20));  // centre minus pointer
  // One notification covers the whole construction, both clicks included.
  EXPECT_EQ(dirty.count(), 1);
  Pipe_overlay record(1);
  overlay->save_state(&record);
  const std::vector<State_dictionary::Entry> expected = {{"type", "annotation_ellipse"},
                                                         {"x", "200"},
                                                         {"y", "200"},
                                                         {"xradius", "30"},
                                                         {"yradius", "20"}};
  EXPECT_EQ(record.entries(), expected);
}

// Whichever corner is grabbed, both radii become centre minus pointer, so crossing the centre only
// flips a sign: from (260, 160) to (150, 230) gives 200 - 150 = 50 and 200 - 230 = -30. No grab
// offset is kept: the press at (143, 237) misses its corner by three pixels each way, yet the drag
// to (100, 300) gives exactly (100, -100).
TEST_F(Ellipse_test, CornerDragsChangeBothRadii) {
  struct Case {
    const char* name;
    QK_Point press_at;
    QK_Point drag_to;
    QK_Point expected;
  };
  // Centre (200, 200), radii magnitudes (60, 40): corners at x 140 / 260, y 160 / 240.
  const Case cases[] = {
      {"lower right outwards", {260, 240}, {280, 250}, {-80, -50}},
      {"upper left inwards", {140, 160}, {170, 190}, {30, 10}},
      {"upper right to the lower left", {260, 160}, {150, 230}, {50, -30}},
      {"lower left, one pixel off its corner", {143, 237}, {100, 300}, {100, -100}},
      {"the left edge is accepted", {140, 200 - 40}, {0, 150}, {200, 50}},
      {"the pointer beyond the left edge is refused", {140, 160}, {-1, 150}, {-60, -40}},
      {"the pointer beyond the right edge is refused", {260, 240}, {520, 240}, {-60, -40}},
      {"the pointer beyond the bottom is refused", {260, 240}, {260, 600}, {-60, -40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recreate();
    build({200, 200}, {260, 240});
    ASSERT_EQ(press(c.press_at.x_m, c.press_at.y_m), 1);
    ASSERT_EQ(overlay->drag_state_m, Ellipse_overlay::CORNER);
    EXPECT_EQ(drag(c.drag_to.x_m, c.drag_to.y_m), 1);  // also when refused
    // A refused drag keeps the (-60, -40) stored by build(). The pane ends at pixel 511, so x =
    // 520 and y = 600 are out, while x = 0 still counts as inside.
    EXPECT_EQ(radii(), c.expected);
    EXPECT_EQ(overlay->ellipse_m.center_m, QK_Point(200, 200));
  }
}

// The rubber band also stores centre minus pointer, but its left limit is stricter: x = 0 is
// refused and x = 1 gives 200 - 1 = 199. A refused move still returns 1 and keeps the last
// accepted radii.
TEST_F(Ellipse_test, TheRubberBandRefusesTheEdgeACornerDragAccepts) {
  click(200, 200);
  EXPECT_EQ(move(250, 230), 1);
  EXPECT_EQ(radii(), QK_Point(-50, -30));
  EXPECT_EQ(move(0, 150), 1);
  EXPECT_EQ(radii(), QK_Point(-50, -30));
  EXPECT_EQ(move(1, 150), 1);
  EXPECT_EQ(radii(), QK_Point(199, 50));
  EXPECT_EQ(move(200, 600), 1);  // beyond the bottom
  EXPECT_EQ(radii(), QK_Point(199, 50));
  EXPECT_EQ(drag(399, 251), 1);  // the drag of the first press is the rubber band
  EXPECT_EQ(radii(), QK_Point(-199, -51));

  // Near the right edge the mirror image of the pointer leaves the viewport.
  recreate();
  click(400, 200);
  move(380, 190);
  // Mirrored about the centre, x = 250 becomes 2 * 400 - 250 = 550, past the last column 511, so
  // the radii stay at (20, 10).
  EXPECT_EQ(move(250, 200), 1);
  EXPECT_EQ(radii(), QK_Point(20, 10));
  // Here the mirror image is 800 - 289 = 511, the last column, and the move is taken. A pointer
  // level with the centre gives a y radius of 0, which is accepted too.
  EXPECT_EQ(move(289, 200), 1);
  EXPECT_EQ(radii(), QK_Point(111, 0));
}

// An outside pointer is clamped here, not refused as in a corner drag, so that the whole ellipse
// stays in the pane: 30 on the left, 511 - 30 = 481 on the right, 20 at the top and 511 - 20 = 491
// at the bottom. The limits have to use magnitudes, because drawn radii are (-30, -20) and
// restored ones (30, 20).
TEST_F(Ellipse_test, MovingClampsTheCentreWhateverTheSignOfTheRadii) {
  struct Case {
    const char* name;
    QK_Point pointer;
    QK_Point expected;
  };
  // Half-sizes 30 and 20.
  const Case cases[] = {
      {"inside", {300, 250}, {300, 250}},
      {"towards the left edge", {10, 250}, {30, 250}},
      {"beyond the right and the bottom", {600, 700}, {481, 491}},
      {"beyond the top", {250, -40}, {250, 20}},
  };
  for (const bool restored : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (restored ? ", restored radii" : ", drawn radii"));
      recreate();
      if (restored) {
        Pipe_overlay record =
            record_of({{"x", "200"}, {"y", "200"}, {"xradius", "30"}, {"yradius", "20"}});
        overlay->restore_state(&record);
        pick(200, 200);
      } else {
        build({200, 200}, {230, 220});
      }
      ASSERT_EQ(press(200, 200), 1);
      ASSERT_EQ(overlay->drag_state_m, Ellipse_overlay::CENTRE);
      EXPECT_EQ(drag(c.pointer.x_m, c.pointer.y_m), 1);
      EXPECT_EQ(overlay->ellipse_m.center_m, c.expected);
    }
  }
}

TEST_F(Ellipse_test, ARimHitPicksWithoutADrag) {
  build({200, 200}, {260, 240});
  // Seeded with CENTRE so that an untouched value can be told from one reset to NOTHING, as the
  // miss at the end does.
  Ellipse_overlay::Drag_state ds = Ellipse_overlay::CENTRE;
  EXPECT_EQ(overlay->pick_test(260, 200, &ds), 1);
  EXPECT_EQ(ds, Ellipse_overlay::CENTRE);  // left as it was
  EXPECT_EQ(press(260, 200), 1);
  EXPECT_EQ(overlay->drag_state_m, Ellipse_overlay::NOTHING);
  EXPECT_EQ(drag(270, 200), 0);
  EXPECT_EQ(release(270, 200), 0);
  EXPECT_EQ(radii(), QK_Point(-60, -40));
  EXPECT_EQ(press(203, 197), 1);
  EXPECT_EQ(overlay->drag_state_m, Ellipse_overlay::CENTRE);
  EXPECT_EQ(overlay->pick_test(400, 400, &ds), 0);
  EXPECT_EQ(ds, Ellipse_overlay::NOTHING);
}

TEST_F(Ellipse_test, ImmediatePictureHasASecondOutlineAndFourCornerHandles) {
  build({200, 200}, {230, 220});  // device radii (-30, -20)
  std::vector<std::string> expected = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 2",
      handle_shadow("draw", {200, 200}),
      outline("draw", {201, 201}, -30, -20),
      "set_color #ffffff",
      outline("draw", {200, 200}, -30, -20),
      handle("draw", {200, 200}),
      outline("draw", {199, 199}, -30, -20),
  };
  // Around the second outline, centred one pixel up and left of the corners.
  for (const QK_Point k :
       {QK_Point(229, 219), QK_Point(229, 179), QK_Point(169, 179), QK_Point(169, 219)}) {
    // The corners are (199, 199) plus and minus the radii 30 and 20, so the first is (229, 219).
    // Each handle sets both colours again, because the one before it ended in white.
    expected.push_back("set_color #000000");
    expected.push_back(handle_shadow("draw", k));
    expected.push_back("set_color #ffffff");
    expected.push_back(handle("draw", k));
  }
  expected.push_back("reset_clip");
  EXPECT_EQ(calls_of_draw(), expected);

  base().deactivate();
  const std::vector<std::string> retained = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 2",
      outline("add", {201, 201}, -30, -20),
      "set_color #ffffff",
      outline("add", {200, 200}, -30, -20),
      "reset_clip",
  };
  EXPECT_EQ(calls_of_set(), retained);
}

TEST_F(Ellipse_test, DeviceRadiiFollowTheZoom) {
  host.pipe.scale_x_m = 2.0;
  host.pipe.scale_y_m = 0.5;
  Pipe_overlay record =
      record_of({{"x", "100"}, {"y", "400"}, {"xradius", "30"}, {"yradius", "40"}});
  overlay->restore_state(&record);
  const std::vector<std::string> calls = calls_of_set();
  ASSERT_GE(calls.size(), 6u);
  // Entry 5 is the main outline, after the clip, colour, width, shadow and second colour calls.
  // Each axis scales on its own: the centre is (100 * 2, 400 * 0.5) = (200, 200) and the radii are
  // 30 * 2 = 60 and 40 * 0.5 = 20.
  EXPECT_EQ(calls[5], outline("add", {200, 200}, 60, 20));
}

TEST_F(Ellipse_test, WithoutAPipelineEveryHandlerLogs) {
  build({200, 200}, {230, 220});
  // Grabs the centre while the pipeline is still set, so the drag and the release below have a
  // drag in progress to refuse.
  press(200, 200);
  overlay->set_pipe(nullptr);
  Log_capture log;
  EXPECT_EQ(drag(210, 200), 0);
  EXPECT_EQ(release(210, 200), 0);
  EXPECT_EQ(press(210, 200, 2), 0);  // the button is tested first: no word
  EXPECT_EQ(press(210, 200), 0);
  EXPECT_EQ(overlay->pick_test(200, 200, nullptr), 0);
  overlay->draw();
  layout();
  const std::string error = " - ERROR - Pipe not specified.";
  const std::vector<std::string> expected = {
      "Ellipse_overlay::pointer_drag" + error, "Ellipse_overlay::button_release" + error,
      "Ellipse_overlay::button_press" + error, "Ellipse_overlay::pick_test" + error,
      "Ellipse_overlay::draw" + error,         "Ellipse_overlay::set" + error,
  };
  EXPECT_EQ(log.texts(), expected);
}

TEST_F(Ellipse_test, RestoringWarnsForEachMissingKey) {
  struct Case {
    const char* name;
    Pipe_overlay record;
    QK_Ellipse expected;
    std::vector<std::string> log;
  };
  const std::string warn = "Ellipse_overlay::restore_state - WARNING - ";
  const Case cases[] = {
      {"no yradius",
       record_of({{"x", "10"}, {"y", "20"}, {"xradius", "30"}}),
       {{10, 20}, 30, 4},
       {warn + "Y-radius is not set properly."}},
      {"nothing",
       record_of({}),
       {{1, 2}, 3, 4},
       {warn + "Centre X-coordinate is not set properly.",
        warn + "Centre Y-coordinate is not set properly.", warn + "X-radius is not set properly.",
        warn + "Y-radius is not set properly."}},
      {"clamped",
       record_of({{"x", "-5e9"}, {"y", "7"}, {"xradius", "4000000"}, {"yradius", "1"}}),
       {{-5, 7}, 1 << 20, 1},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recreate();
    // Distinct starting values show which fields a missing key leaves alone: without yradius the
    // result keeps the 4.
    overlay->ellipse_m = QK_Ellipse(QK_Point(1, 2), 3, 4);
    Pipe_overlay record = c.record;
    Log_capture log;
    overlay->restore_state(&record);
    // In the clamped case, reading -5e9 stops at the letter and yields -5, and 4000000 is limited
    // to 1 << 20 = 1048576, both without a warning.
    EXPECT_EQ(overlay->ellipse_m, c.expected);
    EXPECT_EQ(overlay->create_state_m, 2);
    EXPECT_EQ(log.texts(), c.log);
  }
}

}  // namespace
