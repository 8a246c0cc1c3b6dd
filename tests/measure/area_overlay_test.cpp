// Building and editing a region outline: clicks, the closing double click,
// the crossing refusals and the drags.
#include "measure/area_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/measure/stat_test_host.h"

namespace {

class Open_area : public Area_overlay {
 public:
  using Area_overlay::Area_overlay;
  using Area_overlay::crossing_m;
  using Area_overlay::drag_state_m;
  using Area_overlay::edge_index_m;
};

std::vector<QK_Point> vertices(const std::vector<QK_Line>& edges) {
  std::vector<QK_Point> v;
  for (const QK_Line& e : edges) v.push_back(e.first_m);
  return v;
}

bool is_closed(const std::vector<QK_Line>& edges) {
  for (std::size_t i = 0; i < edges.size(); ++i)
    if (edges[i].second_m != edges[(i + 1) % edges.size()].first_m) return false;
  return !edges.empty();
}

class Area_construction : public Stat_fixture<Open_area> {
 protected:
  int double_click(int x, int y) { return overlay->double_click(x, y, 1, 0, 0, nullptr); }
  void outline(const std::vector<QK_Point>& points) {
    for (const QK_Point& p : points) click(p.x_m, p.y_m);
    double_click(points.back().x_m, points.back().y_m);
    overlay->button_release(points.back().x_m, points.back().y_m, 1, 0, 0, nullptr);
  }
};

TEST_F(Area_construction, ClicksAndADoubleClickCloseATriangle) {
  outline({{10, 10}, {50, 10}, {30, 40}});
  EXPECT_EQ(overlay->create_state(), 3);
  EXPECT_EQ(vertices(overlay->edges()), (std::vector<QK_Point>{{10, 10}, {50, 10}, {30, 40}}));
  EXPECT_TRUE(is_closed(overlay->edges()));
  EXPECT_EQ(overlay->drag_state_m, Base_area_overlay::NOTHING);
}

TEST_F(Area_construction, ADoubleClickNeedsThreeEdges) {
  click(10, 10);
  click(50, 10);
  EXPECT_EQ(double_click(50, 10), 1);
  EXPECT_EQ(overlay->create_state(), 2);
  EXPECT_EQ(overlay->edges().size(), 2u);
}

TEST_F(Area_construction, AVertexWhoseEdgeCrossesIsRefused) {
  click(10, 10);
  click(50, 10);
  click(50, 50);
  click(30, 0);  // the edge (50, 50)-(30, 0) crosses the first edge
  EXPECT_EQ(overlay->crossing_m, 1);
  EXPECT_EQ(overlay->edges().size(), 3u);
  EXPECT_EQ(overlay->edges().back().second_m, QK_Point(30, 0));
  // The last edge keeps following the pointer, and closing is refused.
  overlay->pointer_move(20, 60, 0, 0, nullptr);
  EXPECT_EQ(overlay->edges().back().second_m, QK_Point(20, 60));
  EXPECT_EQ(double_click(20, 60), 1);
  EXPECT_EQ(overlay->create_state(), 2);
  // The next accepted press clears the refusal.
  click(10, 50);
  EXPECT_EQ(overlay->crossing_m, 0);
  double_click(10, 50);
  EXPECT_EQ(overlay->create_state(), 3);
  EXPECT_EQ(vertices(overlay->edges()),
            (std::vector<QK_Point>{{10, 10}, {50, 10}, {50, 50}, {10, 50}}));
}

TEST_F(Area_construction, AClosingEdgeThatCrossesIsTakenAway) {
  click(10, 10);
  click(50, 10);
  click(50, 50);
  click(60, 30);
  // Closing from (60, 30) to (10, 10) would cross (50, 10)-(50, 50).
  EXPECT_EQ(double_click(60, 30), 1);
  EXPECT_EQ(overlay->create_state(), 2);
  EXPECT_EQ(overlay->edges().size(), 3u);
  overlay->pointer_move(70, 70, 0, 0, nullptr);
  EXPECT_EQ(overlay->edges().back().second_m, QK_Point(70, 70));
}

// The release after the closing double click ends a drag of the last
// vertex; where it would make edges cross, the vertex stays where the
// double click put it.
TEST_F(Area_construction, AClosingReleaseThatCrossesLeavesTheLastVertex) {
  click(10, 10);
  click(50, 10);
  click(50, 50);
  overlay->pick(10, 50);
  overlay->button_press(10, 50, 1, 0, 0, nullptr);
  ASSERT_EQ(double_click(10, 50), 1);
  // (50, 50)-(30, 0) would cross the first edge.
  overlay->button_release(30, 0, 1, 0, 0, nullptr);
  EXPECT_EQ(overlay->create_state(), 3);
  EXPECT_EQ(vertices(overlay->edges()),
            (std::vector<QK_Point>{{10, 10}, {50, 10}, {50, 50}, {10, 50}}));
  EXPECT_TRUE(is_closed(overlay->edges()));
}

TEST_F(Area_construction, PressesOutsideTheTissueAreRefused) {
  host.pipe.tissue_result_m = 1;
  host.pipe.tissue_region_m = QK_Rectangle(0, 0, 100, 100);
  overlay->pick(150, 10);
  EXPECT_EQ(overlay->button_press(150, 10, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->create_state(), 0);
  EXPECT_EQ(overlay->button_press(50, 10, 3, 0, 0, nullptr), 1);  // other buttons: taken
}

class Area_editing : public Area_construction {
 protected:
  void SetUp() override { outline({{10, 10}, {50, 10}, {50, 50}, {10, 50}}); }
  std::vector<QK_Point> square() const { return vertices(overlay->edges()); }
};

TEST_F(Area_editing, DraggingAVertexMovesBothEdgesThatMeetThere) {
  ASSERT_TRUE(press_drag_release(50, 50, 60, 70));
  EXPECT_EQ(square(), (std::vector<QK_Point>{{10, 10}, {50, 10}, {60, 70}, {10, 50}}));
  EXPECT_TRUE(is_closed(overlay->edges()));
}

TEST_F(Area_editing, AVertexDragThatMakesEdgesCrossGoesBack) {
  ASSERT_TRUE(press_drag_release(50, 50, 5, 30));
  EXPECT_EQ(square(), (std::vector<QK_Point>{{10, 10}, {50, 10}, {50, 50}, {10, 50}}));
}

TEST_F(Area_editing, DraggingAnEdgeMovesItsTwoVertices) {
  ASSERT_TRUE(press_drag_release(30, 10, 30, 0));
  EXPECT_EQ(square(), (std::vector<QK_Point>{{10, 0}, {50, 0}, {50, 50}, {10, 50}}));
  EXPECT_TRUE(is_closed(overlay->edges()));
}

TEST_F(Area_construction, AnEdgeDragThatMakesEdgesCrossGoesBack) {
  // A notch from above: the top edge moved down to y = 30 would cut the notch.
  outline({{10, 10}, {50, 10}, {50, 50}, {30, 20}, {10, 50}});
  ASSERT_TRUE(press_drag_release(30, 10, 30, 30));
  EXPECT_EQ(vertices(overlay->edges()),
            (std::vector<QK_Point>{{10, 10}, {50, 10}, {50, 50}, {30, 20}, {10, 50}}));
  EXPECT_TRUE(is_closed(overlay->edges()));
}

TEST_F(Area_editing, AnEdgeMayNotLeaveTheTissue) {
  host.pipe.tissue_result_m = 1;
  host.pipe.tissue_region_m = QK_Rectangle(5, 5, 100, 100);
  // The drag passes y = 5 (still inside) on its way to y = 0 (outside).
  ASSERT_TRUE(press_drag_release(30, 10, 30, 0));
  EXPECT_EQ(square(), (std::vector<QK_Point>{{10, 5}, {50, 5}, {50, 50}, {10, 50}}));
}

TEST_F(Area_editing, TheCentreHandleMovesTheWholeOutline) {
  ASSERT_TRUE(press_drag_release(30, 30, 40, 35));
  EXPECT_EQ(square(), (std::vector<QK_Point>{{20, 15}, {60, 15}, {60, 55}, {20, 55}}));
}

TEST_F(Area_editing, ThePlacedLabelCanBeDraggedOnItsOwn) {
  layout();  // places the label 20 pixels from the first vertex, towards the centre
  const QK_Point label = overlay->result_label().position_m;
  EXPECT_EQ(label, QK_Point(30, 30));
  // The label box starts at its position and reaches one ascent above it
  // (clear of the centre handle and the edges).
  ASSERT_TRUE(press_drag_release(label.x_m + 40, label.y_m - 2, label.x_m + 140, label.y_m + 48));
  EXPECT_EQ(overlay->result_label().position_m, label + QK_Point(100, 50));
  EXPECT_EQ(square(), (std::vector<QK_Point>{{10, 10}, {50, 10}, {50, 50}, {10, 50}}));
}

TEST_F(Area_editing, APressOnNothingDeactivatesAndDeleteRemoves) {
  overlay->set_picked();
  EXPECT_EQ(overlay->button_press(200, 200, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->picked(), 0);
  ASSERT_EQ(host.view.deactivated_m.size(), 1u);
  overlay->set_picked();
  EXPECT_EQ(overlay->key_press(0, 0, 1024, 'a', 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->key_press(0, 0, 1060, 0, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(host.view.removed_m, (std::vector<QK_Overlay*>{overlay.get()}));
}

TEST_F(Area_editing, EventsWithoutAPipelineAreRefusedWithTheMessage) {
  overlay->set_pipe(nullptr);
  overlay->set_picked();
  EXPECT_EQ(overlay->button_press(30, 10, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->pointer_drag(30, 10, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->button_release(30, 10, 1, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->pointer_move(30, 10, 0, 0, nullptr), 0);
  EXPECT_EQ(overlay->pick(30, 10), 0);
}

TEST_F(Area_construction, DrawsTheOpenOutlineWithTheClosingPreview) {
  click(10, 10);
  click(50, 10);
  overlay->pointer_move(50, 50, 0, 0, nullptr);
  const std::vector<std::string>& drawn = surface.immediate();
  // The preview from the last end back to the first vertex, broken.
  EXPECT_NE(
      std::find(drawn.begin(), drawn.end(), "draw_line 50,50 10,10 #ffffff w1 s2 clip 0,0 399,299"),
      drawn.end());
  // The handle at the end that follows the pointer.
  EXPECT_EQ(drawn.back(), "draw_rectangle 48,48 52,52 f1 #ffffff w2 s0 clip 0,0 399,299");
}

TEST_F(Area_editing, TheLayoutDrawsEdgesConnectorAndLabel) {
  surface.clear();
  overlay->deactivate();
  const std::vector<std::string>& drawn = surface.retained();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn[0], "add_line 10,11 50,11 #000000 w2 s0 clip 0,0 399,299");
  EXPECT_EQ(drawn[1], "add_line 10,10 50,10 #ffffff w2 s0 clip 0,0 399,299");
  // Connector from one tenth along the first edge to the label, broken.
  EXPECT_NE(
      std::find(drawn.begin(), drawn.end(), "add_line 14,10 30,30 #ffffff w1 s1 clip 0,0 399,299"),
      drawn.end());
  EXPECT_EQ(drawn.back().rfind("add_string 30,30 \"Not calibrated.\"", 0), 0u) << drawn.back();
}

}  // namespace
