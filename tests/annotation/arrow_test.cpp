// Arrow_overlay and Arrow_win_ovl: what differs from the line they are
// edited like: the head, its size, its hit, the picture and the record.
#include <gtest/gtest.h>

#include "annotation/arrow_head.h"
#include "annotation/arrow_overlay.h"
#include "annotation/arrow_win_ovl.h"
#include "tests/annotation/shapes_test_host.h"

namespace {

using namespace shapes_test;

// Makes protected state and operations public without changing behaviour, so the tests can read
// the line, the drag state and the creation state directly. As a template it serves both arrow
// classes.
template <class Arrow>
class Open : public Arrow {
 public:
  using Arrow::Arrow;
  using Arrow::create_state_m;
  using Arrow::drag_state_m;
  using Arrow::head_length_m;
  using Arrow::line_m;
  using Arrow::pick_test;
  using Arrow::restore_state;
  using Arrow::save_state;
};
using Open_arrow = Open<Arrow_overlay>;
using Open_win_arrow = Open<Arrow_win_ovl>;

// After build the arrow is complete, still picked and no longer dragged, so a test can go straight
// on to a press, a key or a picture.
template <class Arrow>
class Arrow_fixture : public Overlay_fixture<Arrow> {
 protected:
  // Two clicks draw a complete arrow from the tail to the tip.
  void build(QK_Point tail, QK_Point tip) {
    this->click(tail.x_m, tail.y_m);
    this->press(tip.x_m, tip.y_m);
    this->release(tip.x_m, tip.y_m);
  }
};
using Arrow_test = Arrow_fixture<Open_arrow>;
using Arrow_win_test = Arrow_fixture<Open_win_arrow>;

// The expected lengths fit the larger of width / columns and height / rows, divided by 35 and
// raised to at least 25. For 3500 x 700 in two columns that is 1750 / 35 = 50, since the height
// gives just 20. With 1049 the result is 29 and not 29.97, because the fraction is dropped. Zero
// or negative tile counts have to become one before they are used as divisors.
TEST(Arrow_head, LengthFollowsTheTileSizeAndIsNeverBelow25) {
  struct Case {
    const char* name;
    int width, height, rows, columns;
    double expected;
  };
  const Case cases[] = {
      {"one tile", 980, 490, 1, 1, 28.0},
      {"2 x 2 tiles raised to 25", 980, 490, 2, 2, 25.0},
      {"the larger side counts", 200, 3500, 1, 1, 100.0},
      {"columns divide the width", 3500, 700, 1, 2, 50.0},
      {"integer divisions", 1049, 10, 1, 1, 29.0},
      {"no rows counts as one tile", 980, 490, 0, 1, 28.0},
      {"negative columns count as one", 980, 490, 1, -3, 28.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Test_view view;
    view.tile_rows_m = c.rows;
    view.tile_columns_m = c.columns;
    Recording_display surface(c.width, c.height);
    EXPECT_EQ(arrow_head_length(&surface, view), c.expected);
  }
  // Without a surface there is no size to divide, so the minimum is returned.
  EXPECT_EQ(arrow_head_length(nullptr, Test_view()), 25.0);
}

// Point c is the middle of the base; a and b lie 0.35 times the length to its sides, with a on the
// left when looking from tail to tip. Offsets are cut towards zero: at length 28 the diagonal's
// base is 19.8 back in x and y, cut to 19, which gives (181, 181). A line of zero length gets the
// same offsets as one pointing up.
TEST(Arrow_head, CornersLieBehindTheTip) {
  struct Case {
    const char* name;
    QK_Line line;
    double length;
    Arrow_head expected;
  };
  // Worked out with the stored constants: 3.1416 is a little more than pi,
  // so a shaft pointing right ends one pixel short of length 25 behind the tip.
  const Case cases[] = {
      {"pointing right", {100, 100, 300, 100}, 25.0, {{276, 92}, {276, 108}, {276, 100}}},
      {"pointing left", {300, 100, 100, 100}, 25.0, {{124, 108}, {124, 92}, {125, 100}}},
      {"pointing down: opens upwards",
       {100, 100, 100, 300},
       25.0,
       {{108, 276}, {92, 276}, {100, 276}}},
      {"pointing up", {100, 300, 100, 100}, 25.0, {{92, 124}, {108, 124}, {100, 124}}},
      {"diagonal, longer head", {100, 100, 200, 200}, 28.0, {{188, 174}, {174, 188}, {181, 181}}},
      {"zero length: below the point", {50, 50, 50, 50}, 25.0, {{42, 74}, {58, 74}, {50, 74}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Arrow_head head = arrow_head_points(c.line, c.length, 0.35);
    EXPECT_EQ(head.a, c.expected.a);
    EXPECT_EQ(head.b, c.expected.b);
    EXPECT_EQ(head.c, c.expected.c);
  }
}

TEST_F(Arrow_test, GetArrowPointsStoresTheHeadLengthAndIgnoresNullPointers) {
  QK_Line line(0, 0, 100, 0);
  QK_Point a, b, c;
  // A computed length is at least 25, so a zero that is still there after the call proves that the
  // null pointer stopped it before anything was stored.
  overlay->head_length_m = 0.0;
  overlay->get_arrow_points(&line, &a, nullptr, &c);
  EXPECT_EQ(overlay->head_length_m, 0.0);
  EXPECT_EQ(a, QK_Point());
  Recording_display wide(980, 490);
  overlay->set(&wide, 0, 0, 980, 490);
  overlay->get_arrow_points(&line, &a, &b, &c);
  EXPECT_EQ(overlay->head_length_m, 28.0);
  // The length is worked out anew in each call: changing the tile counts is enough, without
  // another set().
  host.view.tile_rows_m = host.view.tile_columns_m = 2;
  overlay->get_arrow_points(&line, &a, &b, &c);
  EXPECT_EQ(overlay->head_length_m, 25.0);
}

// The handles are tested first, then the shaft, then the head. That is why (285, 96) counts as
// shaft although it lies inside the head: the shaft is hit up to 4 px away and, for the hit test,
// runs on to the tip. At x = 285 the head's upper side is at 100 - 15 * 8 / 24 = 95, so that pixel
// still belongs to the head and 93 does not.
TEST_F(Arrow_test, APressInsideTheHeadTakesTheWholeArrow) {
  build({100, 100}, {300, 100});  // head: tip (300, 100), base (276, 92)-(276, 108)
  struct Case {
    const char* name;
    QK_Point at;
    int hit;
    Arrow_overlay::Drag_state expected;
  };
  const Case cases[] = {
      {"tail handle", {101, 99}, 1, Arrow_overlay::TAIL},
      {"tip handle", {299, 97}, 1, Arrow_overlay::TIP},
      {"shaft", {200, 103}, 1, Arrow_overlay::WHOLE_BY_SHAFT},
      {"4 px from the shaft is the shaft", {285, 96}, 1, Arrow_overlay::WHOLE_BY_SHAFT},
      {"head, 5 px above the shaft", {280, 95}, 1, Arrow_overlay::WHOLE_BY_HEAD},
      {"head, 5 px below the shaft", {280, 105}, 1, Arrow_overlay::WHOLE_BY_HEAD},
      {"on the head's side", {285, 95}, 1, Arrow_overlay::WHOLE_BY_HEAD},
      {"beside the head", {285, 93}, 0, Arrow_overlay::NOTHING},
      {"behind the head's base", {270, 95}, 0, Arrow_overlay::NOTHING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Preset to a real handle, so the cases that miss show that pick_test writes NOTHING and does
    // not leave the variable alone.
    Arrow_overlay::Drag_state ds = Arrow_overlay::TAIL;
    EXPECT_EQ(overlay->pick_test(c.at.x_m, c.at.y_m, &ds), c.hit);
    EXPECT_EQ(ds, c.expected);
  }
}

// The first drag moves the pointer by (10, 20) and the arrow with it. The refused drag to x = 600
// still returns 1, but it must leave no trace: the release at the starting point brings the arrow
// back exactly, which would fail if the pointer's last position had been taken from the refused
// drag.
TEST_F(Arrow_test, DraggingByTheHeadMovesTheWholeArrow) {
  build({100, 100}, {300, 100});
  ASSERT_EQ(press(280, 95), 1);
  EXPECT_EQ(overlay->drag_state_m, Arrow_overlay::WHOLE_BY_HEAD);
  EXPECT_EQ(drag(290, 115), 1);
  EXPECT_EQ(overlay->line_m, QK_Line(110, 120, 310, 120));
  EXPECT_EQ(drag(600, 115), 1);  // outside the viewport: stays
  EXPECT_EQ(release(280, 95), 1);
  EXPECT_EQ(overlay->line_m, QK_Line(100, 100, 300, 100));
  EXPECT_EQ(overlay->drag_state_m, Arrow_overlay::NOTHING);
  // One for the finished creation in build and one for this release; the drags add none.
  EXPECT_EQ(dirty.count(), 2);
}

// The shadow pass comes first, so the coloured lines cover it, and the handles come last so that
// they lie on top. The shaft ends at the base, x = 276, and not at the tip. Once deactivated, the
// arrow is retained without handles, and the new colour changes the second pass while the shadow
// stays black.
TEST_F(Arrow_test, PicturesHaveTheShaftToTheBaseAndTheThreeHeadLines) {
  build({100, 100}, {300, 100});
  const std::vector<std::string> immediate = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 2",
      handle_shadow("draw", {100, 100}),
      handle_shadow("draw", {300, 100}),
      // Shaft and sides move down, the base across them to the right.
      "draw_line 100,101 276,101",
      "draw_line 300,101 276,93",
      "draw_line 300,101 276,109",
      "draw_line 277,92 277,108",
      "set_color #ffffff",
      "draw_line 100,100 276,100",
      "draw_line 300,100 276,92",
      "draw_line 300,100 276,108",
      "draw_line 276,92 276,108",
      handle("draw", {100, 100}),
      handle("draw", {300, 100}),
      "reset_clip",
  };
  EXPECT_EQ(calls_of_draw(), immediate);

  base().deactivate();
  base().set_color("#00ff00");
  const std::vector<std::string> retained = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 2",
      "add_line 100,101 276,101",
      "add_line 300,101 276,93",
      "add_line 300,101 276,109",
      "add_line 277,92 277,108",
      "set_color #00ff00",
      "add_line 100,100 276,100",
      "add_line 300,100 276,92",
      "add_line 300,100 276,108",
      "add_line 276,92 276,108",
      "reset_clip",
  };
  EXPECT_EQ(calls_of_set(), retained);
}

// A line that is steeper than it is wide gets its shadow one pixel to the right, a flatter one
// gets it one pixel down. Here the shaft and both sides move right, and the base, now horizontal,
// moves down.
TEST_F(Arrow_test, AVerticalArrowCastsItsShaftShadowRight) {
  build({100, 100}, {100, 300});
  const std::vector<std::string> calls = calls_of_draw();
  // Skips the clip, the colour, the line width and two handle shadows, then takes the four shadow
  // lines. A change in the order of the drawing calls shifts these positions.
  const std::vector<std::string> shadows(calls.begin() + 5, calls.begin() + 9);
  const std::vector<std::string> expected = {
      "draw_line 101,100 101,276",
      "draw_line 101,300 109,276",
      "draw_line 101,300 93,276",
      "draw_line 108,277 92,277",
  };
  EXPECT_EQ(shadows, expected);
}

// Tail and tip coincide, and the tail wins. The shaft is drawn 24 px down to the base, but the hit
// test measures against the line itself, which is a single point here; so (50, 70) is taken by the
// head although it lies on the drawn shaft.
TEST_F(Arrow_test, AZeroLengthArrowIsDrawnAndPickedByItsTail) {
  build({50, 50}, {50, 50});
  const std::vector<std::string> calls = calls_of_draw();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "draw_line 50,50 50,74"), calls.end());
  Arrow_overlay::Drag_state ds = Arrow_overlay::NOTHING;
  EXPECT_EQ(overlay->pick_test(50, 50, &ds), 1);
  EXPECT_EQ(ds, Arrow_overlay::TAIL);
  EXPECT_EQ(overlay->pick_test(50, 70, &ds), 1);  // inside the head below
  EXPECT_EQ(ds, Arrow_overlay::WHOLE_BY_HEAD);
}

// The same three calls are made twice without a pipe. On an arrow that isn't picked they return 0
// silently; with the tail held, each logs its own message and the line stays as it was.
TEST_F(Arrow_test, StateIsTestedBeforeThePipeline) {
  Log_capture log;
  overlay->set_pipe(nullptr);
  // Not picked, or nothing dragged: refused without a word.
  EXPECT_EQ(release(10, 10), 0);
  EXPECT_EQ(drag(10, 10), 0);
  EXPECT_EQ(move(10, 10), 0);
  EXPECT_TRUE(log.texts().empty());
  overlay->set_pipe(&host.pipe);
  build({100, 100}, {300, 100});
  ASSERT_EQ(press(100, 100), 1);
  overlay->set_pipe(nullptr);
  EXPECT_EQ(drag(120, 100), 0);
  EXPECT_EQ(release(120, 100), 0);
  EXPECT_EQ(move(120, 100), 0);
  const std::vector<std::string> expected = {
      "Arrow_overlay::pointer_drag - ERROR - Pipe not specified.",
      "Arrow_overlay::button_release - ERROR - Pipe not specified.",
      "Arrow_overlay::pointer_move - ERROR - Pipe not specified.",
  };
  EXPECT_EQ(log.texts(), expected);
  EXPECT_EQ(overlay->line_m, QK_Line(100, 100, 300, 100));
}

// With neither view nor configuration, each call logs under its own name and gives up. The arrow
// even stays picked after both deactivations, because they stop before changing that state.
TEST(Arrow_without_view, KeysAndDeactivationLogInsteadOfAsserting) {
  Test_pipeline pipe;
  Open_arrow arrow(nullptr, nullptr);
  arrow.set_pipe(&pipe);
  arrow.set_picked();
  Log_capture log;
  EXPECT_EQ(arrow.key_press(0, 0, 1060, 0, 0, 0, 0, 0, nullptr), 0);
  arrow.deactivate();
  arrow.deactivate_no_set();
  EXPECT_EQ(arrow.picked(), 1);
  const std::vector<std::string> expected = {
      "Arrow_overlay::key_press - ERROR - Image view not specified.",
      "Arrow_overlay::deactivate - ERROR - Image view not specified.",
      "Arrow_overlay::deactivate_no_set - ERROR - Image view not specified.",
  };
  EXPECT_EQ(log.texts(), expected);
}

// The key code is the same in both calls and the ASCII value decides: 8, the backspace, deletes,
// while 'x' is not handled.
TEST_F(Arrow_test, DeletionKeysRemoveIt) {
  build({100, 100}, {300, 100});
  EXPECT_EQ(key(1024, 'x'), 0);
  EXPECT_EQ(key(1024, 8), 1);
  EXPECT_EQ(host.view.removed_m, std::vector<QK_Overlay*>{overlay.get()});
  EXPECT_EQ(base().picked(), 0);
}

// At scale 2 the device points (20, 40) and (60, 80) are stored as (10, 20) and (30, 40). The
// record has no archived entry, since save_state is called on it directly and not through the
// common frame.
TEST_F(Arrow_test, RecordHoldsTailAndTip) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  build({20, 40}, {60, 80});
  Pipe_overlay record(1);
  overlay->save_state(&record);
  const std::vector<State_dictionary::Entry> expected = {
      {"type", "annotation_arrow"}, {"sx", "10"}, {"sy", "20"}, {"ex", "30"}, {"ey", "40"}};
  EXPECT_EQ(record.entries(), expected);
}

// The missing start y keeps the 2 from create() and is logged. The end y is present but not a
// number, so it silently becomes 0. Creation state 2 means that the restored arrow needs no
// further click.
TEST_F(Arrow_test, MissingKeysAreErrorsAndTheArrowIsComplete) {
  overlay->create(1, 2, 3, 4);
  Pipe_overlay record = record_of({{"sx", "10"}, {"ex", "30"}, {"ey", "abc"}});
  Log_capture log;
  overlay->restore_state(&record);
  EXPECT_EQ(overlay->line_m, QK_Line(10, 2, 30, 0));
  EXPECT_EQ(overlay->create_state_m, 2);
  const std::vector<std::string> expected = {
      "Arrow_overlay::restore_state - ERROR - Start Y-coordinate not set properly."};
  EXPECT_EQ(log.texts(), expected);
}

// The points given to build are kept unchanged as the line, so this arrow lives in screen
// coordinates and drawing and dragging work with the pipe removed. After the drag by 10 px the tip
// is at 310 and the shaft is drawn to 310 - 24 = 286.
TEST_F(Arrow_win_test, StaysOnTheScreenAndNeedsNoPipeline) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 4.0;
  overlay->set_pipe(nullptr);
  build({100, 100}, {300, 100});
  EXPECT_EQ(overlay->line_m, QK_Line(100, 100, 300, 100));
  EXPECT_EQ(host.view.updates_m, std::vector<int>{0});
  Arrow_overlay::Drag_state ds = Arrow_overlay::NOTHING;
  EXPECT_EQ(overlay->pick_test(280, 95, &ds), 1);
  EXPECT_EQ(ds, Arrow_overlay::WHOLE_BY_HEAD);
  ASSERT_EQ(press(280, 95), 1);
  EXPECT_EQ(drag(290, 95), 1);
  EXPECT_EQ(release(290, 95), 1);
  EXPECT_EQ(overlay->line_m, QK_Line(110, 100, 310, 100));
  const std::vector<std::string> calls = calls_of_draw();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "draw_line 110,100 286,100"), calls.end());
}

// Buttons 3 and 2 are refused, and the arrow can still be built afterwards. Its retained picture
// is produced even with annotations switched off in the view. Setting a null output takes away the
// picked state.
TEST_F(Arrow_win_test, RefusesOtherButtonsAndIgnoresTheAnnotationSwitch) {
  pick(10, 10);
  EXPECT_EQ(press(10, 10, 3), 0);
  EXPECT_EQ(release(10, 10, 2), 0);
  build({100, 100}, {300, 100});
  base().deactivate();
  host.view.showing_annotations_m = 0;
  EXPECT_FALSE(calls_of_set().empty());
  base().set_picked();
  overlay->set(nullptr, 0, 0, pane, pane);
  EXPECT_EQ(base().picked(), 0);
}

}  // namespace
