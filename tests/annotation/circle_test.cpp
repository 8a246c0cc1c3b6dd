// Circle_overlay: what differs from the line it is edited like: the radius,
// the viewport limits while it moves and grows, its picture and its record.
#include <gtest/gtest.h>

#include "annotation/circle_overlay.h"
#include "tests/annotation/shapes_test_host.h"

namespace {

using namespace shapes_test;

// Lifts protected members to public for the tests. Some of them also write circle_m directly to
// start from known values.
class Open_circle : public Circle_overlay {
 public:
  using Circle_overlay::circle_m;
  using Circle_overlay::Circle_overlay;
  using Circle_overlay::create_state_m;
  using Circle_overlay::drag_state_m;
  using Circle_overlay::pick_test;
  using Circle_overlay::restore_state;
  using Circle_overlay::save_state;
};

class Circle_test : public Overlay_fixture<Open_circle> {
 protected:
  // A click places the centre, a second click the rim.
  void build(QK_Point centre, QK_Point rim) {
    click(centre.x_m, centre.y_m);
    press(rim.x_m, rim.y_m);
    release(rim.x_m, rim.y_m);
  }
  // Reads the x radius alone; the growing test compares the y radius separately, because a circle
  // has to keep both equal.
  int radius() const { return overlay->circle_m.x_radius_m; }
  QK_Point centre() const { return overlay->circle_m.center_m; }
};

// The first click leaves creation state 1, with the rim still following the pointer. The second
// press completes the circle and at once holds it by the rim, so the same press could go on as a
// drag.
TEST_F(Circle_test, TwoClicksPlaceTheCentreAndTheRadius) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  click(200, 200);
  EXPECT_EQ(overlay->create_state_m, 1);
  EXPECT_EQ(centre(), QK_Point(100, 100));
  EXPECT_EQ(move(260, 280), 1);  // device distance 100, image distance 50
  EXPECT_EQ(radius(), 50);
  // The rubber band leaves the document unmarked; the one mark comes with the release that ends
  // the creation.
  EXPECT_EQ(dirty.count(), 0);
  EXPECT_EQ(press(230, 240), 1);  // image (115, 120): distance 25
  EXPECT_EQ(overlay->create_state_m, 2);
  EXPECT_EQ(overlay->drag_state_m, Circle_overlay::RIM);
  EXPECT_EQ(overlay->circle_m, QK_Ellipse(QK_Point(100, 100), 25, 25));
  EXPECT_EQ(release(230, 240), 1);
  EXPECT_EQ(dirty.count(), 1);
  EXPECT_EQ(overlay->drag_state_m, Circle_overlay::NOTHING);
}

// A step that would leave the viewport is refused as a whole, so the radius stays at the 10 set
// just before. The two ways differ at the border: for a left edge at exactly 0 the rubber band
// refuses and the rim drag accepts. In the last case the pointer is inside, but a radius of 311
// would put the opposite side at 200 - 311 = -111.
TEST_F(Circle_test, GrowingKeepsTheCircleInsideTheViewport) {
  // Centre (200, 200) of a 512 x 512 viewport.
  struct Case {
    const char* name;
    bool rubber_band;  // else a rim drag of a complete circle
    QK_Point pointer;
    int expected_radius;
  };
  const Case cases[] = {
      {"rubber band inside", true, {200, 300}, 100},
      {"rubber band touching the left edge is refused", true, {0, 200}, 10},
      {"rubber band one pixel off the edge", true, {1, 200}, 199},
      {"rubber band crossing the bottom", true, {200, 520}, 10},
      {"rim drag touching the left edge is accepted", false, {0, 200}, 200},
      {"rim drag crossing the top", false, {200, -1}, 10},
      {"rim drag to the last pixel inside", false, {200, 511}, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recreate();
    click(200, 200);
    if (c.rubber_band) {
      move(210, 200);
      move(c.pointer.x_m, c.pointer.y_m);
    } else {
      // The second click completes the circle with radius 10. The press after it has to take the
      // rim, which works because 10 px is outside the centre handle; a much smaller circle would
      // be moved instead.
      press(210, 200);
      release(210, 200);
      ASSERT_EQ(press(210, 200), 1);
      ASSERT_EQ(overlay->drag_state_m, Circle_overlay::RIM);
      drag(c.pointer.x_m, c.pointer.y_m);
    }
    EXPECT_EQ(radius(), c.expected_radius);
    EXPECT_EQ(overlay->circle_m.y_radius_m, c.expected_radius);
  }
}

// Unlike growing, moving is not refused but limited: the centre stays at least one radius from the
// border. With radius 50 in a viewport from 0 to 511 that leaves 50 to 461 on both axes, so a
// pointer at (600, 700) puts it at (461, 461).
TEST_F(Circle_test, MovingClampsTheCentreSoTheCircleStaysInside) {
  struct Case {
    const char* name;
    QK_Point pointer;
    QK_Point expected;
  };
  const Case cases[] = {
      {"inside", {300, 250}, {300, 250}},
      {"towards the left edge", {10, 250}, {50, 250}},
      {"beyond the right and bottom", {600, 700}, {461, 461}},
      {"beyond the top", {250, -40}, {250, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recreate();
    build({200, 200}, {250, 200});
    ASSERT_EQ(press(200, 200), 1);
    ASSERT_EQ(overlay->drag_state_m, Circle_overlay::CENTRE);
    EXPECT_EQ(drag(c.pointer.x_m, c.pointer.y_m), 1);
    EXPECT_EQ(centre(), c.expected);
    EXPECT_EQ(radius(), 50);
  }
  // The release makes the last move under the same rule.
  recreate();
  build({200, 200}, {250, 200});
  // Grabbing the exact centre means that the pointer position and the new centre are the same
  // before limiting.
  press(200, 200);
  const int dirty_before = dirty.count();
  EXPECT_EQ(release(-100, 200), 1);
  EXPECT_EQ(centre(), QK_Point(50, 200));
  EXPECT_EQ(dirty.count(), dirty_before + 1);
}

// At radius 3 the point (203, 200) is on the rim and inside the centre handle. The centre is
// preferred, so a tiny circle can still be moved.
TEST_F(Circle_test, TheCentreHandleOfASmallCircleIsTheCentre) {
  build({200, 200}, {203, 200});
  Circle_overlay::Drag_state ds = Circle_overlay::NOTHING;
  EXPECT_EQ(overlay->pick_test(203, 200, &ds), 1);
  EXPECT_EQ(ds, Circle_overlay::CENTRE);
  EXPECT_EQ(press(300, 300), 0);  // a miss deactivates
  EXPECT_EQ(base().picked(), 0);
}

// The device point is the image point times 2 plus an offset of 10 in x. So (210, 200) is image
// point (100, 100), and the image radius of 50 is drawn as 100. The shadow is the same outline
// shifted by one pixel in both directions.
TEST_F(Circle_test, PicturesAreTheShadowedCircleAndTheCentreHandle) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  host.pipe.offset_x_m = 10.0;
  build({210, 200}, {310, 200});  // image centre (100, 100), radius 50
  const std::vector<std::string> immediate = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 2",
      handle_shadow("draw", {210, 200}),
      outline("draw", {211, 201}, 100, 100),
      "set_color #ffffff",
      outline("draw", {210, 200}, 100, 100),
      handle("draw", {210, 200}),
      "reset_clip",
  };
  EXPECT_EQ(calls_of_draw(), immediate);
  base().deactivate();
  const std::vector<std::string> retained = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 2",
      outline("add", {211, 201}, 100, 100),
      "set_color #ffffff",
      outline("add", {210, 200}, 100, 100),
      "reset_clip",
  };
  EXPECT_EQ(calls_of_set(), retained);
}

// The circle is held by its centre before the pipe is removed, so that the drag and the release
// get as far as asking for it. pick_test returns 0 without a message. The log texts are compared
// literally, and some end in a full stop while others don't.
TEST_F(Circle_test, WithoutAPipelineTheMessagesDifferByHandler) {
  build({200, 200}, {250, 200});
  press(200, 200);
  overlay->set_pipe(nullptr);
  Log_capture log;
  EXPECT_EQ(drag(210, 200), 0);
  EXPECT_EQ(release(210, 200), 0);
  EXPECT_EQ(press(210, 200), 0);
  EXPECT_EQ(overlay->pick_test(200, 200, nullptr), 0);
  overlay->draw();
  Recording_display other;
  overlay->set(&other, 5, 5, 100, 100);
  // set() gives up before it stores the new surface, so the old output stays in use and the new
  // one receives no calls.
  EXPECT_EQ(base().get_output(), &surface);  // the layout was not stored
  EXPECT_TRUE(other.calls().empty());
  const std::vector<std::string> expected = {
      "Circle_overlay::pointer_drag - ERROR - Pipe not specified.",
      "Circle_overlay::button_release - ERROR - Pipe not specified.",
      "Circle_overlay::button_press - ERROR - Pipe not specified.",
      "Circle_overlay::draw - ERROR - Pipe not specified",
      "Circle_overlay::set - ERROR - Pipe not specified",
  };
  EXPECT_EQ(log.texts(), expected);

  // Pointer moves matter while the radius is still open, so this part needs a circle with nothing
  // but its centre placed.
  recreate();
  click(200, 200);
  overlay->set_pipe(nullptr);
  Log_capture move_log;
  EXPECT_EQ(move(210, 200), 0);
  EXPECT_EQ(move_log.texts(),
            std::vector<std::string>{"Circle_overlay::pointer_move - ERROR - Pipe not specified"});
}

// Two key presses are refused but one message is logged, and the circle stays picked. The arrow,
// by contrast, reports a missing view for code 1060 too.
TEST(Circle_without_view, DeletionKeyIsLoggedAndRefused) {
  Test_pipeline pipe;
  Open_circle circle(nullptr, nullptr);
  circle.set_pipe(&pipe);
  circle.set_picked();
  Log_capture log;
  EXPECT_EQ(circle.key_press(0, 0, 1024, 'a', 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(circle.key_press(0, 0, 1060, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{"Circle_overlay::key_press - ERROR - Image view not set."});
  EXPECT_EQ(circle.picked(), 1);
}

// The rim click is 30 right of and 40 below the centre, which gives the stored radius of 50.
TEST_F(Circle_test, RecordHoldsCentreAndRadius) {
  build({200, 210}, {230, 250});
  Pipe_overlay record(1);
  overlay->save_state(&record);
  const std::vector<State_dictionary::Entry> expected = {
      {"type", "annotation_circle"}, {"x", "200"}, {"y", "210"}, {"radius", "50"}};
  EXPECT_EQ(record.entries(), expected);
}

// Both radii are read from the single radius key, so its absence is warned about twice and both
// keep their 3. A value that is no number becomes 0 without a warning, and one that is too large
// stops at 1 << 20, which is 1048576. A negative value is kept as it is.
TEST_F(Circle_test, RestoringReadsBothRadiiFromTheRadiusKey) {
  struct Case {
    const char* name;
    Pipe_overlay record;
    QK_Ellipse expected;
    std::vector<std::string> log;
  };
  const std::string warn = "Circle_overlay::restore_state - WARNING - ";
  const QK_Ellipse before(QK_Point(1, 2), 3, 3);
  const Case cases[] = {
      {"complete", record_of({{"x", "10"}, {"y", "20"}, {"radius", "30"}}), {{10, 20}, 30, 30}, {}},
      {"no radius: warned once per radius",
       record_of({{"x", "10"}, {"y", "20"}}),
       {{10, 20}, 3, 3},
       {warn + "Circle radius is not set properly.", warn + "Circle radius is not set properly."}},
      {"no x",
       record_of({{"y", "20"}, {"radius", "30"}}),
       {{1, 20}, 30, 30},
       {warn + "X-coordinate is not set properly."}},
      {"text radius reads as 0",
       record_of({{"x", "1"}, {"y", "2"}, {"radius", "wide"}}),
       {{1, 2}, 0, 0},
       {}},
      {"enormous radius is clamped",
       record_of({{"x", "1"}, {"y", "2"}, {"radius", "99999999999"}}),
       {{1, 2}, 1 << 20, 1 << 20},
       {}},
      {"negative radius kept as stored",
       record_of({{"x", "1"}, {"y", "2"}, {"radius", "-40"}}),
       {{1, 2}, -40, -40},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recreate();
    overlay->circle_m = before;
    // The cases are const, but restore_state takes a pointer to a record it may change, so it gets
    // a copy.
    Pipe_overlay record = c.record;
    Log_capture log;
    overlay->restore_state(&record);
    EXPECT_EQ(overlay->circle_m, c.expected);
    EXPECT_EQ(overlay->create_state_m, 2);
    EXPECT_EQ(log.texts(), c.log);
  }
}

// The stored -40 is drawn and hit as 40: the point 40 px to the right of the centre is on the rim.
TEST_F(Circle_test, ADamagedRadiusStillDrawsTheCircleOfItsMagnitude) {
  Pipe_overlay record = record_of({{"x", "200"}, {"y", "200"}, {"radius", "-40"}});
  overlay->restore_state(&record);
  const std::vector<std::string> calls = calls_of_set();
  EXPECT_NE(std::find(calls.begin(), calls.end(), outline("add", {200, 200}, 40, 40)), calls.end());
  Circle_overlay::Drag_state ds = Circle_overlay::NOTHING;
  EXPECT_EQ(overlay->pick_test(240, 200, &ds), 1);
  EXPECT_EQ(ds, Circle_overlay::RIM);
}

}  // namespace
