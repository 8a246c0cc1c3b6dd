// Line_overlay: construction, editing, deletion, drawing and its record.
#include "annotation/line_overlay.h"

#include <gtest/gtest.h>

#include "host/pipe_overlay.h"
#include "tests/annotation/line_test_host.h"

namespace {

using line_test::Overlay_fixture;

// Runs a line overlay through its whole life: two clicks to construct it, then picking, dragging,
// deleting, drawing, saving and restoring. The derived class only opens protected members, so a
// test can compare the stored line, the construction state and the drag state after each event.
// The construction state goes from 0 to 1 with the first end and to 2 with the second press, and
// the same handlers answer differently before and after that. Drawing is checked as the recorded
// list of calls, which is immediate while the line is picked and retained once it is deactivated.
class Open_line : public Line_overlay {
 public:
  using Line_overlay::create_state_m;
  using Line_overlay::drag_state_m;
  using Line_overlay::grab_m;
  using Line_overlay::line_m;
  using Line_overlay::Line_overlay;
  using Line_overlay::pick_test;
  using Line_overlay::restore_state;
  using Line_overlay::save_state;
};

class Line_test : public Overlay_fixture<Open_line> {
 protected:
  // Two clicks draw a complete line; the host keeps it active.
  void build(QK_Point a, QK_Point b) {
    click(a.x_m, a.y_m);
    press(b.x_m, b.y_m);
    release(b.x_m, b.y_m);
  }
};

// The first press fixes one end and the drag already pulls the second. After the unhandled release
// the second end keeps following plain moves until the next press, which completes the
// construction but leaves SECOND_END being dragged, so the final release at (95, 105), not the
// press at (90, 100), decides the end.
TEST_F(Line_test, PressDragReleaseLeavesTheSecondEndFollowing) {
  ASSERT_EQ(pick(10, 20), 1);  // under construction every press picks
  EXPECT_EQ(press(10, 20), 1);
  EXPECT_EQ(drag(50, 60), 1);
  EXPECT_EQ(release(50, 60), 0);  // the first release is not handled
  EXPECT_EQ(overlay->create_state_m, 1);
  EXPECT_EQ(overlay->line_m, QK_Line(10, 20, 50, 60));
  EXPECT_EQ(dirty.count(), 0);

  EXPECT_EQ(move(70, 80), 1);
  EXPECT_EQ(overlay->line_m.second_m, QK_Point(70, 80));
  EXPECT_EQ(press(90, 100), 1);
  EXPECT_EQ(overlay->create_state_m, 2);
  EXPECT_EQ(overlay->drag_state_m, Line_overlay::SECOND_END);
  EXPECT_EQ(release(95, 105), 1);
  EXPECT_EQ(overlay->line_m, QK_Line(10, 20, 95, 105));
  EXPECT_EQ(overlay->drag_state_m, Line_overlay::NOTHING);
  // Only the release that ends the construction reports a change; the count was still 0 after the
  // first end.
  EXPECT_EQ(dirty.count(), 1);
}

TEST_F(Line_test, PointsAreStoredInImagePixels) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  host.pipe.offset_x_m = 10.0;
  build({30, 40}, {110, 40});
  // Device to image subtracts the offset before dividing by the scale: (30 - 10) / 2 = 10 and 40 /
  // 2 = 20 for the first end, (110 - 10) / 2 = 50 and 20 for the second.
  EXPECT_EQ(overlay->line_m, QK_Line(10, 20, 50, 20));
}

TEST_F(Line_test, ReleaseOutsideTheViewportEndsTheDragWithoutMoving) {
  build({100, 100}, {200, 100});
  ASSERT_EQ(press(100, 100), 1);
  ASSERT_EQ(overlay->drag_state_m, Line_overlay::FIRST_END);
  // Taken after the press, so the comparison below counts only the refresh caused by the release.
  const int refreshes = surface.refresh_count();
  EXPECT_EQ(release(-5, 100), 1);
  EXPECT_EQ(overlay->line_m.first_m, QK_Point(100, 100));
  EXPECT_EQ(overlay->drag_state_m, Line_overlay::NOTHING);
  EXPECT_EQ(dirty.count(), 2);  // the construction's and this one
  EXPECT_EQ(surface.refresh_count(), refreshes + 1);
  EXPECT_FALSE(surface.immediate().empty());
}

// An end jumps to the pointer itself: grabbed one pixel off at (201, 99), it lands on (250, 150).
// The body moves by the pointer's travel instead, so (150, 101) to (160, 111) shifts both ends by
// (10, 10). Valid pixels run from 0 to 511, and a drag outside them returns 1 but leaves the line
// as it was.
TEST_F(Line_test, DragsFollowThePointerInsideTheViewportOnly) {
  struct Case {
    const char* name;
    QK_Point press_at;
    QK_Point drag_to;
    QK_Line expected;
  };
  const Case cases[] = {
      {"first end", {100, 100}, {120, 130}, {120, 130, 200, 100}},
      {"second end", {201, 99}, {250, 150}, {100, 100, 250, 150}},
      {"body keeps the grab offset", {150, 101}, {160, 111}, {110, 110, 210, 110}},
      {"x at the width is outside", {100, 100}, {line_test::pane, 50}, {100, 100, 200, 100}},
      {"negative y is outside", {150, 100}, {150, -1}, {100, 100, 200, 100}},
      {"the last pixel is inside", {100, 100}, {511, 511}, {511, 511, 200, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recreate();
    build({100, 100}, {200, 100});
    ASSERT_EQ(press(c.press_at.x_m, c.press_at.y_m), 1);
    EXPECT_EQ(drag(c.drag_to.x_m, c.drag_to.y_m), 1);
    EXPECT_EQ(overlay->line_m, c.expected);
  }
}

// With both ends on one pixel either could match, and the first end wins. The probes show that the
// hit area reaches at least four pixels from the end, as at (100, 96).
TEST_F(Line_test, CoincidentEndsArePickedByTheFirstEndOnly) {
  build({100, 100}, {100, 100});
  for (const QK_Point p : {QK_Point(100, 100), QK_Point(103, 101), QK_Point(100, 96)}) {
    Line_overlay::Drag_state ds = Line_overlay::NOTHING;
    EXPECT_EQ(overlay->pick_test(p.x_m, p.y_m, &ds), 1);
    EXPECT_EQ(ds, Line_overlay::FIRST_END);
  }
}

TEST_F(Line_test, APressThatMissesDeactivates) {
  build({100, 100}, {200, 100});
  EXPECT_EQ(press(150, 300), 0);
  EXPECT_EQ(base().picked(), 0);
  ASSERT_EQ(host.view.deactivated_m.size(), 1u);
  EXPECT_EQ(host.view.deactivated_m[0], overlay.get());
  // Deactivated, it lays itself out again: the retained line, no handles.
  EXPECT_EQ(surface.retained().size(), 2u + 2u);
}

TEST_F(Line_test, OtherButtonsAreTakenOnlyUnderConstruction) {
  pick(10, 10);
  EXPECT_EQ(press(10, 10, 3), 1);
  EXPECT_EQ(release(10, 10, 3), 1);
  EXPECT_EQ(overlay->create_state_m, 0);
  // Works on the same overlay, because the other button left the construction state at 0. Once the
  // line is complete, the same kind of press and release returns 0.
  build({100, 100}, {200, 100});
  EXPECT_EQ(press(150, 100, 3), 0);
  EXPECT_EQ(release(150, 100, 2), 0);
}

TEST_F(Line_test, PointerMoveOverACompletePickedLineChangesNothing) {
  build({100, 100}, {200, 100});
  surface.clear();
  // The move is reported as handled although nothing changes, so a return value of 1 does not
  // imply a refresh.
  EXPECT_EQ(move(150, 100), 1);
  EXPECT_EQ(overlay->line_m, QK_Line(100, 100, 200, 100));
  EXPECT_EQ(surface.refresh_count(), 0);
  EXPECT_EQ(drag(150, 100, 2), 0);  // bit 0 clear
}

// The key code is looked at before the character: character 8 removes the line together with code
// 1024 but not with 1063, and code 1060 needs no character at all. A removal also unpicks the line
// and reports one change.
TEST_F(Line_test, OnlyTheDeletionKeysRemove) {
  struct Case {
    const char* name;
    QK_KEY key;
    unsigned char ascii;
    int removes;
  };
  const Case cases[] = {
      {"delete", 1060, 0, 1},
      {"backspace character", 1024, 8, 1},
      {"other character", 1024, 'a', 0},
      {"enter", 1024, 13, 0},
      {"arrow with backspace code", 1063, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view outlives the overlay that recreate() replaces, so removals from the previous case
    // have to be cleared by hand.
    host.view.removed_m.clear();
    recreate();
    build({100, 100}, {200, 100});
    // The change counter already includes the construction, so the case compares the difference
    // and not the total.
    const int dirty_before = dirty.count();
    EXPECT_EQ(key(c.key, c.ascii), c.removes);
    EXPECT_EQ(host.view.removed_m.size(), static_cast<std::size_t>(c.removes));
    EXPECT_EQ(base().picked(), c.removes ? 0 : 1);
    EXPECT_EQ(dirty.count() - dirty_before, c.removes);
  }
}

TEST_F(Line_test, WithoutAPipelineEveryHandlerLogsAndRefuses) {
  build({100, 100}, {200, 100});
  overlay->set_pipe(nullptr);
  Log_capture log;
  EXPECT_EQ(press(100, 100), 0);
  EXPECT_EQ(release(100, 100), 0);
  EXPECT_EQ(drag(100, 100), 0);
  EXPECT_EQ(move(100, 100), 0);
  EXPECT_EQ(overlay->pick_test(100, 100, nullptr), 0);
  // Empties the recording first, so that what build() drew cannot hide a drawing made without a
  // pipeline.
  surface.clear();
  overlay->draw();
  layout();
  EXPECT_TRUE(surface.immediate().empty());
  EXPECT_TRUE(surface.retained().empty());
  const std::vector<std::string> expected = {
      "Line_overlay::button_press - ERROR - Pipe not specified.",
      "Line_overlay::button_release - ERROR - Pipe not specified.",
      "Line_overlay::pointer_drag - ERROR - Pipe not specified.",
      "Line_overlay::pointer_move - ERROR - Pipe not specified.",
      "Line_overlay::pick_test - ERROR - Pipe not specified.",
      "Line_overlay::draw - ERROR - Pipe not specified.",
      "Line_overlay::set - ERROR - Pipe not specified.",
  };
  // One message for each of the seven calls, in call order, each naming its handler.
  EXPECT_EQ(log.texts(), expected);
}

TEST_F(Line_test, CreateSetsTheEndsOnly) {
  overlay->create(1, 2, 3, 4);
  EXPECT_EQ(overlay->line_m, QK_Line(1, 2, 3, 4));
  // Setting the ends does not complete the construction; the state stays 0, unlike after
  // restore_state().
  EXPECT_EQ(overlay->create_state_m, 0);
  EXPECT_TRUE(surface.calls().empty() || surface.calls().back() != "refresh");
}

// The shadow shifts by one pixel across the line's main direction. For (100, 100) to (200, 110) x
// changes by 100 and y by 10, so it moves down; where y changes more, or both equally as at 45
// degrees, it moves right. All shadows come before the white parts, which would otherwise be
// partly covered.
TEST_F(Line_test, ImmediatePictureHasHandlesAndTheSlopeRuleShadow) {
  struct Case {
    const char* name;
    QK_Line line;
    const char* shadow;
  };
  const Case cases[] = {
      {"horizontal: down", {100, 100, 200, 110}, "draw_line 100,101 200,111"},
      {"vertical: right", {100, 100, 110, 200}, "draw_line 101,100 111,200"},
      {"45 degrees: right", {100, 100, 150, 150}, "draw_line 101,100 151,150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recreate();
    build(c.line.first_m, c.line.second_m);
    const QK_Point& a = c.line.first_m;
    const QK_Point& b = c.line.second_m;
    auto rect = [](int x1, int y1, int x2, int y2) {
      return "draw_rectangle " + Recording_display::format(QK_Rectangle(x1, y1, x2, y2)) + " f1";
    };
    const std::vector<std::string> expected = {
        "set_clip_rect 0,0 511,511",
        "set_color #000000",
        "set_line_width 2",
        rect(a.x_m - 1, a.y_m - 1, a.x_m + 3, a.y_m + 3),
        rect(b.x_m - 1, b.y_m - 1, b.x_m + 3, b.y_m + 3),
        c.shadow,
        "set_color #ffffff",
        "draw_line " + Recording_display::format(c.line),
        rect(a.x_m - 2, a.y_m - 2, a.x_m + 2, a.y_m + 2),
        rect(b.x_m - 2, b.y_m - 2, b.x_m + 2, b.y_m + 2),
        "reset_clip",
    };
    EXPECT_EQ(calls_of_draw(), expected);
  }
}

TEST_F(Line_test, RetainedPictureOnlyWhenNotPicked) {
  build({100, 100}, {200, 110});
  EXPECT_TRUE(calls_of_set().empty());  // picked: drawn by draw() only
  base().deactivate();
  // Only the line itself takes the new colour; the shadow stays black.
  base().set_color("#ff0000");
  const std::vector<std::string> expected = {
      "set_clip_rect 0,0 511,511",
      "set_color #000000",
      "set_line_width 2",
      "add_line 100,101 200,111",
      "set_color #ff0000",
      "add_line 100,100 200,110",
      "reset_clip",
  };
  EXPECT_EQ(calls_of_set(), expected);
}

TEST_F(Line_test, HiddenByTheViewItIsNotDrawnAndDeactivates) {
  build({100, 100}, {200, 100});
  base().deactivate();
  host.view.showing_annotations_m = 0;
  EXPECT_TRUE(calls_of_set().empty());
  EXPECT_EQ(base().is_visible(), 0);
  // Picked again by hand, because draw() is expected to drop the pick when the view hides
  // annotations.
  base().set_picked();
  surface.clear();
  overlay->draw();
  EXPECT_EQ(base().picked(), 0);
  EXPECT_TRUE(surface.immediate().empty());
}

TEST_F(Line_test, RecordHoldsTheEnds) {
  build({10, 20}, {30, 40});
  Pipe_overlay record(1);
  overlay->save_state(&record);
  const std::vector<State_dictionary::Entry> expected = {
      {"type", "annotation_line"}, {"sx", "10"}, {"sy", "20"}, {"ex", "30"}, {"ey", "40"}};
  EXPECT_EQ(record.entries(), expected);
}

// A missing key leaves its coordinate alone: create() set the end x to 3, and 3 survives among the
// restored 10, 20 and 40. The line still counts as complete.
TEST_F(Line_test, RecordWithoutEndXKeepsItAndWarns) {
  overlay->create(1, 2, 3, 4);
  Pipe_overlay record(1);
  record.put_value("sx", "10");
  record.put_value("sy", "20");
  record.put_value("ey", "40");
  Log_capture log;
  overlay->restore_state(&record);
  EXPECT_EQ(overlay->line_m, QK_Line(10, 20, 3, 40));
  EXPECT_EQ(overlay->create_state_m, 2);
  const std::vector<std::string> expected = {
      "Line_overlay::restore_state - WARNING - End X-coordinate is not set properly."};
  EXPECT_EQ(log.texts(), expected);
}

TEST_F(Line_test, NullRecordsAreLogged) {
  Log_capture log;
  // The cast gives the null a definite pointer type, which is what overload resolution goes by.
  overlay->save_state(static_cast<Pipe_overlay*>(nullptr));
  overlay->restore_state(static_cast<Pipe_overlay*>(nullptr));
  EXPECT_EQ(overlay->create_state_m, 0);
  const std::vector<std::string> expected = {
      "Line_overlay::save_state - ERROR - Overlay state not saved. Pipe overlay is NULL.",
      "Line_overlay::restore_state - ERROR - Overlay state not restored. Pipe overlay is NULL."};
  EXPECT_EQ(log.texts(), expected);
}

}  // namespace
