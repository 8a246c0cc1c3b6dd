// Polyline_overlay: the chain built click by click with a rubber band and
// ended by a double click, vertex and segment drags, the fixed outline,
// the pictures, the bounds and the "nodes" record.
#include <gtest/gtest.h>

#include "annotation/polyline_nodes.h"
#include "annotation/polyline_overlay.h"
#include "tests/annotation/shapes_test_host.h"

namespace {

using namespace shapes_test;

// Republishes members of Polyline_overlay with using-declarations, so the tests can read the
// construction and drag state directly and overwrite segments_m. It adds no behaviour, and the
// constructors are inherited as they are, including the one that takes a list of segments.
class Open_polyline : public Polyline_overlay {
 public:
  using Polyline_overlay::bound_m;
  using Polyline_overlay::create_state_m;
  using Polyline_overlay::drag_state_m;
  using Polyline_overlay::pick_test;
  using Polyline_overlay::Polyline_overlay;
  using Polyline_overlay::restore_state;
  using Polyline_overlay::save_state;
  using Polyline_overlay::segment_index_m;
  using Polyline_overlay::segments_m;
  using Polyline_overlay::trailing_removed_m;
};

using Segments = std::vector<QK_Line>;

// A-B runs horizontally and B-C vertically, 100 pixels each, so a pixel on one segment, away from
// B, cannot be mistaken for the other. The coordinates expected in the tests below are worked out
// from these three points.
const QK_Point A(100, 100);
const QK_Point B(200, 100);
const QK_Point C(200, 200);

class Polyline_test : public Overlay_fixture<Open_polyline> {
 protected:
  int double_click(int x, int y, int button = 1) {
    return overlay->double_click(x, y, button, 0, 0, nullptr);
  }
  // Clicks at A and B, then the double click at C: its first press appends
  // the degenerate segment C-C.
  void build() {
    // No pointer move comes between the clicks, so each press must place the open end itself. The
    // chain is A-A after the first click, A-B, B-B after the second and A-B, B-C, C-C after the
    // press at C.
    click(A.x_m, A.y_m);
    click(B.x_m, B.y_m);
    press(C.x_m, C.y_m);
    double_click(C.x_m, C.y_m);
    release(C.x_m, C.y_m);
  }
  // Saves into a fresh record, so no earlier value can show through. A missing key comes back as
  // "(none)", which keeps it apart from a key stored with an empty value.
  std::string nodes() {
    Pipe_overlay record(1);
    overlay->save_state(&record);
    const char* text = record.get_value("nodes");
    return text != nullptr ? text : "(none)";
  }
};

TEST_F(Polyline_test, EachClickFixesAVertexAndTheRubberBandFollows) {
  // Nothing has been drawn yet that could be hit, but an unstarted polyline still answers 1 to a
  // pick, so the first press can start it anywhere.
  ASSERT_EQ(pick(A.x_m, A.y_m), 1);
  EXPECT_EQ(press(A.x_m, A.y_m), 1);
  // create_state_m is 1 once the first vertex is set, 2 from the second one on and 3 when the
  // chain is finished. A new vertex opens a segment with both ends on itself, whose second end is
  // the rubber band.
  EXPECT_EQ(overlay->create_state_m, 1);
  EXPECT_EQ(overlay->segments_m, (Segments{{A, A}}));
  // During construction the release is not taken: the press has already fixed the vertex, and the
  // band goes on following the pointer with the button up.
  EXPECT_EQ(release(A.x_m, A.y_m), 0);
  EXPECT_EQ(move(150, 120), 1);
  EXPECT_EQ(overlay->segments_m, (Segments{{A, {150, 120}}}));
  EXPECT_EQ(move(600, 120), 1);  // outside: the band stays
  EXPECT_EQ(drag(160, 130), 1);  // a held button moves it too
  EXPECT_EQ(overlay->segments_m, (Segments{{A, {160, 130}}}));
  // One press does two things: it closes the band at the pressed point, wherever the last move had
  // left it, and opens B-B as the next band.
  EXPECT_EQ(press(B.x_m, B.y_m), 1);
  EXPECT_EQ(overlay->create_state_m, 2);
  EXPECT_EQ(overlay->segments_m, (Segments{{A, B}, {B, B}}));
  EXPECT_EQ(move(190, 150), 1);
  EXPECT_EQ(overlay->segments_m.back(), QK_Line(B, {190, 150}));
  // Fixing vertices and moving the band do not count as a change. The count rises when the double
  // click finishes the chain and when a later drag is released.
  EXPECT_EQ(dirty.count(), 0);
}

TEST_F(Polyline_test, TheDoubleClickEndsTheChainAndTheNextPressDropsItsTrailingSegment) {
  build();
  EXPECT_EQ(overlay->create_state_m, 3);
  // The double click leaves C-C in the list; it goes with the next press. Code that reads the
  // segments in between must cope with a last segment of zero length.
  EXPECT_EQ(overlay->segments_m, (Segments{{A, B}, {B, C}, {C, C}}));
  EXPECT_EQ(dirty.count(), 1);               // the double click finishes what is stored
  EXPECT_EQ(double_click(C.x_m, C.y_m), 0);  // complete: not taken
  // Each segment writes both of its ends, so three segments give six points. B appears twice, and
  // C three times: once as the end of B-C and twice for C-C.
  EXPECT_EQ(nodes(), "100:100;200:100;200:100;200:200;200:200;200:200");
  EXPECT_EQ(press(150, 100), 1);
  EXPECT_EQ(overlay->segments_m, (Segments{{A, B}, {B, C}}));
  // The flag records that the trailing segment is gone. Without it the second press below would
  // remove B-C, a real segment.
  EXPECT_EQ(overlay->trailing_removed_m, 1);
  EXPECT_EQ(release(150, 100), 1);
  EXPECT_EQ(overlay->segments_m, (Segments{{A, B}, {B, C}}));  // only once
  EXPECT_EQ(press(150, 100), 1);
  EXPECT_EQ(overlay->segments_m.size(), 2u);
}

TEST_F(Polyline_test, ADoubleClickIsTakenOnlyWithButtonOneWhilePickedAndUnfinished) {
  EXPECT_EQ(double_click(10, 10), 0);  // not picked
  // The same double click is tried in three situations: not picked, picked but with button 2, and
  // picked with button 1. Just the last is taken, and it finishes a chain that has no segments, so
  // the press that follows finds nothing to grab.
  pick(10, 10);
  EXPECT_EQ(double_click(10, 10, 2), 0);
  EXPECT_EQ(double_click(10, 10), 1);  // even with no vertex: complete and empty
  EXPECT_EQ(overlay->create_state_m, 3);
  EXPECT_EQ(press(10, 10), 0);  // nothing to hit: deactivated
  EXPECT_EQ(base().picked(), 0);
}

TEST_F(Polyline_test, DragsMoveVerticesAndSegmentsWithTheirNeighbours) {
  // What the press must grab and what the drag must make of it. B is the second end of segment 0
  // and also the first end of segment 1; the press reports it as segment 0, SECOND_END, and the
  // drag has to move both copies.
  struct Case {
    const char* name;
    QK_Point press_at;
    QK_Point drag_to;
    Polyline_overlay::Drag_state drag_state;
    int segment;
    Segments expected;
  };
  // A segment moves by the distance from the press to the pointer, not to the pointer itself.
  // Pressed at (120, 102), two pixels off A-B, and dragged to (130, 112), it shifts by (10, 10): A
  // goes to (110, 110), B to (210, 110), and the first end of B-C follows while C stays. In the
  // last case x is -3, so the drag is taken but the geometry is kept.
  const Case cases[] = {
      {"shared vertex B: both segments follow",
       B,
       {220, 90},
       Polyline_overlay::SECOND_END,
       0,
       {{A, {220, 90}}, {{220, 90}, C}}},
      {"first vertex A: only its segment",
       A,
       {90, 80},
       Polyline_overlay::FIRST_END,
       0,
       {{{90, 80}, B}, {B, C}}},
      {"last vertex C", C, {250, 250}, Polyline_overlay::SECOND_END, 1, {{A, B}, {B, {250, 250}}}},
      {"segment B-C by (5, 0): A stays",
       {200, 150},
       {205, 150},
       Polyline_overlay::WHOLE_SEGMENT,
       1,
       {{A, {205, 100}}, {{205, 100}, {205, 200}}}},
      {"segment A-B, grabbed off its middle",
       {120, 102},
       {130, 112},
       Polyline_overlay::WHOLE_SEGMENT,
       0,
       {{{110, 110}, {210, 110}}, {{210, 110}, C}}},
      {"outside the viewport: nothing moves",
       B,
       {-3, 90},
       Polyline_overlay::SECOND_END,
       0,
       {{A, B}, {B, C}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case needs the untouched chain, because the drag before it has changed the vertices.
    // The press then also drops C-C, which is why the expected lists hold two segments.
    recreate();
    build();
    ASSERT_EQ(press(c.press_at.x_m, c.press_at.y_m), 1);
    EXPECT_EQ(overlay->drag_state_m, c.drag_state);
    EXPECT_EQ(overlay->segment_index_m, c.segment);
    EXPECT_EQ(drag(c.drag_to.x_m, c.drag_to.y_m), 1);
    EXPECT_EQ(overlay->segments_m, c.expected);
    // The double click in build() has already been counted, so the release is measured against a
    // count taken just before it. It adds one even when the drag went outside and moved nothing.
    const int dirty_before = dirty.count();
    EXPECT_EQ(release(c.drag_to.x_m, c.drag_to.y_m), 1);
    EXPECT_EQ(overlay->segments_m, c.expected);
    EXPECT_EQ(dirty.count(), dirty_before + 1);
    EXPECT_EQ(overlay->drag_state_m, Polyline_overlay::NOTHING);
  }
}

TEST_F(Polyline_test, TheBoundGrowsWithAppendedSegmentsOnly) {
  click(0, 0);
  press(10, 5);
  double_click(10, 5);
  // Appending segments has stretched the bound to x = 10. The drag further down moves the same
  // vertex to (40, 50), and the bound keeps its old edges: moving a vertex does not recompute it.
  EXPECT_EQ(overlay->bound_m.right, 10);
  press(10, 5);  // drops the trailing (10, 5)-(10, 5)
  ASSERT_EQ(overlay->segments_m, (Segments{{0, 0, 10, 5}}));
  // A reference, not a copy, so the second comparison reads the bound as it is after the drag.
  const auto& b = overlay->bound_m;
  EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}), (std::vector<int>{0, 0, 10, 5}));
  drag(40, 50);
  release(40, 50);
  EXPECT_EQ(overlay->segments_m, (Segments{{0, 0, 40, 50}}));
  EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}), (std::vector<int>{0, 0, 10, 5}));
}

TEST_F(Polyline_test, TheHitRectangleIsTheMappedBound) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  host.pipe.offset_x_m = 6.0;
  // The vertices span x 10 to 30 and y 5 to 40 in image pixels. With scale 2 and an x offset of 6
  // this maps to 10*2+6 = 26, 5*2 = 10, 30*2+6 = 66 and 40*2 = 80.
  Pipe_overlay record = record_of({{"nodes", "10:20;30:5;30:5;20:40"}});
  overlay->restore_state(&record);
  layout();
  EXPECT_EQ(overlay->get_hit_rect(), CRect(26, 10, 66, 80));
}

TEST_F(Polyline_test, ImmediatePictureHasFirstEndHandlesAndTheLastEnd) {
  Pipe_overlay record = record_of({{"nodes", "100:100;200:100;200:100;200:200"}});
  overlay->restore_state(&record);
  // The handles belong to the picked state, so it is set before drawing. Each segment draws the
  // handle of its first end and the last one also that of its second end, which gives three
  // handles for three vertices and none twice. A line's shadow lies one pixel below the horizontal
  // segment and one to the right of the vertical one.
  base().set_picked();
  const std::vector<std::string> expected = {
      "set_clip_rect 0,0 511,511", "set_color #000000",
      "set_line_width 2",          handle_shadow("draw", A),
      "draw_line 100,101 200,101", "set_color #ffffff",
      "draw_line 100,100 200,100", handle("draw", A),
      "set_color #000000",         "set_line_width 2",
      handle_shadow("draw", B),    handle_shadow("draw", C),  // the last segment's second end
      "set_color #ffffff",         handle("draw", C),
      "set_color #000000",         "draw_line 201,100 201,200",
      "set_color #ffffff",         "draw_line 200,100 200,200",
      handle("draw", B),           "reset_clip",
  };
  EXPECT_EQ(calls_of_draw(), expected);
  // Once deactivated, the overlay hands its picture over as retained add_ calls: the same lines
  // and shadows, without handles.
  base().deactivate();
  const std::vector<std::string> retained = {
      "set_clip_rect 0,0 511,511", "set_color #000000",        "set_line_width 2",
      "add_line 100,101 200,101",  "set_color #ffffff",        "add_line 100,100 200,100",
      "set_color #000000",         "set_line_width 2",         "add_line 201,100 201,200",
      "set_color #ffffff",         "add_line 200,100 200,200", "reset_clip",
  };
  EXPECT_EQ(calls_of_set(), retained);
}

TEST_F(Polyline_test, UnderConstructionTheMovingEndIsDrawnLast) {
  click(A.x_m, A.y_m);
  move(150, 160);
  const std::vector<std::string> calls = calls_of_draw();
  // The seven calls are exactly those listed in expected. What comes before them is left open, so
  // the test fixes just that the handle at the band's moving end is painted over everything else.
  const std::vector<std::string> tail(calls.end() - 7, calls.end());
  const std::vector<std::string> expected = {
      "set_color #000000", "set_line_width 2",
      "set_line_style 0",  handle_shadow("draw", {150, 160}),
      "set_color #ffffff", handle("draw", {150, 160}),
      "reset_clip",
  };
  EXPECT_EQ(tail, expected);
}

TEST_F(Polyline_test, AFixedOutlineIgnoresEveryEvent) {
  // Built from a list of segments, the polyline is finished from the start, with state 3 and its
  // bound already computed. It appears with its first layout and afterwards serves as a picture
  // that cannot be edited.
  Open_polyline fixed(&host.view, Segments{{10, 10, 100, 10}, {100, 10, 100, 80}});
  fixed.set_pipe(&host.pipe);
  EXPECT_EQ(fixed.is_visible(), 0);  // until its first layout
  fixed.set(&surface, 0, 0, pane, pane);
  EXPECT_EQ(fixed.is_visible(), 1);
  EXPECT_FALSE(surface.retained().empty());
  EXPECT_EQ(fixed.get_hit_rect(), CRect(10, 10, 100, 80));
  EXPECT_EQ(fixed.create_state_m, 3);
  const auto& b = fixed.bound_m;
  EXPECT_EQ((std::vector<int>{b.left, b.top, b.right, b.bottom}),
            (std::vector<int>{10, 10, 100, 80}));

  // The fixture's helpers act on its own overlay, so the events are sent to this one directly,
  // through the base interface.
  QK_Overlay& o = fixed;
  // The point (100, 10) is the vertex shared by both segments, a spot where an ordinary polyline
  // would report a hit. The state is preset to FIRST_END so that a write by pick_test would show.
  Polyline_overlay::Drag_state ds = Polyline_overlay::FIRST_END;
  EXPECT_EQ(fixed.pick_test(100, 10, &ds), 0);
  EXPECT_EQ(ds, Polyline_overlay::FIRST_END);  // left alone
  EXPECT_EQ(o.pick(100, 10), 0);
  EXPECT_EQ(o.picked(), 0);
  EXPECT_EQ(o.button_press(100, 10, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(o.button_press(100, 10, 3, 0, 0, nullptr), 0);
  EXPECT_EQ(o.button_release(100, 10, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(o.double_click(100, 10, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(o.pointer_move(100, 10, 0, 0, nullptr), 0);
  EXPECT_EQ(o.pointer_drag(100, 10, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(o.key_press(0, 0, 1060, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(fixed.segments_m, (Segments{{10, 10, 100, 10}, {100, 10, 100, 80}}));
  // Neither the press of button 3 nor the key press has put an entry in the view's removed_m list.
  EXPECT_TRUE(host.view.removed_m.empty());
  EXPECT_EQ(dirty.count(), 0);

  // Ignoring events does not stop it from being saved: the outline writes its nodes like a drawn
  // polyline, two points per segment.
  Pipe_overlay record(1);
  fixed.save_state_ex(&record);
  EXPECT_STREQ(record.get_value("nodes"), "10:10;100:10;100:10;100:80");
}

TEST_F(Polyline_test, RecordRestoresSharedEndsAsOneVertex) {
  build();
  Pipe_overlay record(1);
  // The record still holds the trailing C-C as six points. Reading merges equal neighbours, so A,
  // B, B, C, C, C become three vertices and two segments. The restored chain therefore counts its
  // trailing segment as already removed, or the next press would take B-C.
  overlay->save_state(&record);
  recreate();
  overlay->restore_state(&record);
  EXPECT_EQ(overlay->segments_m, (Segments{{A, B}, {B, C}}));
  EXPECT_EQ(overlay->create_state_m, 3);
  EXPECT_EQ(overlay->trailing_removed_m, 1);
  EXPECT_EQ(nodes(), "100:100;200:100;200:100;200:200");
}

TEST(Polyline_nodes, TokensAreReadLikeScanf) {
  struct Case {
    const char* name;
    const char* text;
    Segments expected;
  };
  // A coordinate that cannot be read keeps the value of the point before, starting from (0, 0). In
  // "5:5;7 :9" the blank stops the token after 7, so y stays 5. In "5:5;abc;7:7" the middle token
  // repeats (5, 5) and merges with it. Numbers beyond 1 << 20 in either direction are clamped to
  // that limit.
  const Case cases[] = {
      {"three vertices", "10:20;30:40;30:40;50:60", {{10, 20, 30, 40}, {30, 40, 50, 60}}},
      {"empty tokens are skipped", ";;10:20;;30:40;", {{10, 20, 30, 40}}},
      {"blanks before numbers", " 1: 2;3:4", {{1, 2, 3, 4}}},
      {"a blank before the colon ends the token", "5:5;7 :9", {{5, 5, 7, 5}}},
      {"the y defaults to the point before", "5:5;9", {{5, 5, 9, 5}}},
      {"an unreadable token adds no vertex", "5:5;abc;7:7", {{5, 5, 7, 7}}},
      {"no x: nothing supplied", "5:5;:8;6:6", {{5, 5, 6, 6}}},
      {"an unreadable first token is (0, 0)", "abc;4:4", {{0, 0, 4, 4}}},
      {"signs and saturation", "-3:+4;99999999999:-99999999999", {{-3, 4, 1 << 20, -(1 << 20)}}},
      {"one vertex: no segment", "5:5;5:5", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with a leftover segment, so the cases that expect an empty list also show that the
    // parser replaces the old content.
    Segments segments{{1, 1, 1, 1}};
    EXPECT_TRUE(parse_polyline_nodes(c.text, segments));
    EXPECT_EQ(segments, c.expected);
  }
}

// Gives every vertex its own x, as in "0:0;1:0;2:0;", so none merge and the count is exact. The
// final semicolon just makes an empty token, which is skipped.
std::string nodes_of(std::size_t vertices) {
  std::string text;
  for (std::size_t i = 0; i < vertices; ++i) text += std::to_string(i) + ":0;";
  return text;
}

TEST(Polyline_nodes, TheVertexCountIsBounded) {
  Segments segments;
  EXPECT_TRUE(parse_polyline_nodes(nodes_of(max_polyline_vertices), segments));
  // A chain of n distinct vertices has n - 1 segments. One vertex over the limit fails the whole
  // parse and empties the output; it does not return a shortened chain.
  EXPECT_EQ(segments.size(), max_polyline_vertices - 1);
  EXPECT_FALSE(parse_polyline_nodes(nodes_of(max_polyline_vertices + 1), segments));
  EXPECT_TRUE(segments.empty());
  // Repeated points are one vertex and do not count.
  EXPECT_TRUE(parse_polyline_nodes(std::string(200000, ';') + "1:1;1:1;1:1", segments));
}

TEST_F(Polyline_test, AnOversizedRecordIsRefusedButKeptForTheNextSave) {
  const std::string text = nodes_of(30000);
  Pipe_overlay record = record_of({{"nodes", text}});
  overlay->restore_state(&record);
  // Puts a segment in by hand before the second restore, to show that a refused record clears the
  // old geometry as well. The log is captured from here on, so exactly one warning is expected.
  overlay->segments_m = Segments{{1, 2, 3, 4}};
  Log_capture log;
  overlay->restore_state(&record);
  EXPECT_TRUE(overlay->segments_m.empty());
  EXPECT_EQ(overlay->create_state_m, 3);
  EXPECT_EQ(log.texts(), std::vector<std::string>{
                             "Polyline_overlay::restore_state - WARNING - Polyline not restored: "
                             "more than 10000 vertices."});
  // Nothing is drawn.
  EXPECT_EQ(calls_of_set(), (std::vector<std::string>{"set_clip_rect 0,0 511,511", "reset_clip"}));
  // The refused text is kept and written back unchanged, so saving does not destroy a chain that
  // could not be shown. The next record that can be read replaces it.
  EXPECT_EQ(nodes(), text);
  Pipe_overlay small = record_of({{"nodes", "1:1;2:2"}});
  overlay->restore_state(&small);
  EXPECT_EQ(nodes(), "1:1;2:2");
}

TEST_F(Polyline_test, AMissingNodesKeyGivesACompleteEmptyPolyline) {
  // Starts a chain first, so the restore has to discard a construction in progress and leave state
  // 3 instead of 1.
  click(A.x_m, A.y_m);
  Pipe_overlay record = record_of({{"type", "annotation_polyline"}});
  Log_capture log;
  overlay->restore_state(&record);
  EXPECT_TRUE(overlay->segments_m.empty());
  // A right edge of -1 is what the bound of a polyline without segments shows.
  EXPECT_EQ(overlay->bound_m.right, -1);
  EXPECT_EQ(overlay->create_state_m, 3);
  EXPECT_TRUE(log.texts().empty());
  // The key is written with an empty value, not left out, or nodes() would return "(none)".
  EXPECT_EQ(nodes(), "");
}

TEST_F(Polyline_test, WithoutAPipelineTheHandlersLogAndNothingIsHit) {
  build();
  // Without a pipe each handler below logs its own name and returns 0. pick_test also returns 0
  // but logs nothing, so it has no line in the expected list, and it accepts a null state pointer.
  overlay->set_pipe(nullptr);
  Log_capture log;
  EXPECT_EQ(press(150, 100), 0);
  EXPECT_EQ(release(150, 100), 0);
  EXPECT_EQ(drag(150, 100), 0);
  EXPECT_EQ(move(150, 100), 0);
  EXPECT_EQ(overlay->pick_test(150, 100, nullptr), 0);
  overlay->draw();
  // Deactivating makes the overlay rebuild its retained picture, which is where the last message,
  // from set, comes from.
  base().deactivate();
  const std::string error = " - ERROR - Pipe not specified.";
  const std::vector<std::string> expected = {
      "Polyline_overlay::button_press" + error, "Polyline_overlay::button_release" + error,
      "Polyline_overlay::pointer_drag" + error, "Polyline_overlay::pointer_move" + error,
      "Polyline_overlay::draw" + error,         "Polyline_overlay::set" + error,
  };
  EXPECT_EQ(log.texts(), expected);
}

}  // namespace
