// Polypoint_overlay: dots of a device size and ellipses that scale with the
// view, their radii on rotated and mirrored views, the bounding and hit
// rectangles, and the strict "nodes" reading of a record.
#include <gtest/gtest.h>

#include "cad/polypoint_nodes.h"
#include "cad/polypoint_overlay.h"
#include "tests/cad/cad_test_host.h"
#include "tests/support/log_capture.h"

namespace {

using namespace cad_test;

// Opens the radii, the fill flag, the bounding box and the record methods to the tests, which
// compare this state directly as well as through the drawing.
class Markers : public Polypoint_overlay {
 public:
  using Polypoint_overlay::bound_m;
  using Polypoint_overlay::filled_m;
  using Polypoint_overlay::image_radii_m;
  using Polypoint_overlay::Polypoint_overlay;
  using Polypoint_overlay::restore_state;
  using Polypoint_overlay::save_state;
  using Polypoint_overlay::xradius_m;
  using Polypoint_overlay::yradius_m;
};

struct Box {
  int left, top, right, bottom;
};
// Compares edge by edge, so a failure names the side that is off. The values are image
// coordinates, unlike those of get_hit_rect, which are device coordinates.
void expect_bound(const Markers& m, Box b) {
  EXPECT_EQ(m.bound_m.left, b.left);
  EXPECT_EQ(m.bound_m.top, b.top);
  EXPECT_EQ(m.bound_m.right, b.right);
  EXPECT_EQ(m.bound_m.bottom, b.bottom);
}

// Draws the marker on a fresh surface and returns its calls without the part from " w1" on. The
// pipeline is set before the surface, so that its scale and offset are in place when the marker is
// laid out.
std::vector<std::string> ellipses(Markers& m, Test_pipeline& pipe) {
  Recording_display surface;
  m.set_pipe(&pipe);
  m.set(&surface, 0, 0, 512, 512);
  std::vector<std::string> drawn;
  for (const std::string& call : surface.retained())
    drawn.push_back(call.substr(0, call.find(" w1")));
  return drawn;
}

TEST(Polypoint_overlay, PointsAreFilledDotsOfOneDevicePixelAtAnyZoom) {
  Cad_host host;
  // Zoom 3 moves the centres, 10,20 to 30,60 and 4,30 to 12,90, but leaves the radius at 1.
  host.pipe.scale_x_m = host.pipe.scale_y_m = 3.0;
  Markers dots(&host.view, std::vector<QK_Point>{{10, 20}, {4, 30}});
  // The points are not in order of x, so the box must come from the minimum and maximum of each
  // axis. The dots' radius is not part of it.
  expect_bound(dots, {4, 20, 10, 30});
  // Each dot is preceded by a black copy one pixel right and down, which keeps it visible on a
  // bright image.
  EXPECT_EQ(ellipses(dots, host.pipe), (std::vector<std::string>{
                                           "add_ellipse 31,61 r1,1 f1 #000000",
                                           "add_ellipse 30,60 r1,1 f1 #ffffff",
                                           "add_ellipse 13,91 r1,1 f1 #000000",
                                           "add_ellipse 12,90 r1,1 f1 #ffffff",
                                       }));
  // The box of the centres, and the dots' own pixel beyond it.
  EXPECT_EQ(dots.get_hit_rect(), CRect(11, 59, 31, 91));
}

// Device position is image position times scale plus offset, while a radius takes the size of the
// scale without its sign. Mirrored: 100 * -2 + 400 = 200 for the centre, and 10 * 2 = 20 for the
// radius. A signed radius of -20 would turn the hit rectangle inside out.
TEST(Polypoint_overlay, AnEllipseScalesWithTheViewAndItsRadiiStayPositive) {
  struct Case {
    const char* name;
    double sx, sy, ox, oy;
    const char* outline;  // unfilled, in the overlay's colour
    CRect hit;
  };
  const Case cases[] = {
      {"zoom 2", 2.0, 2.0, 0.0, 0.0, "add_ellipse 200,100 r20,10 f0 #ffffff",
       CRect(180, 90, 220, 110)},
      {"mirrored", -2.0, 2.0, 400.0, 0.0, "add_ellipse 200,100 r20,10 f0 #ffffff",
       CRect(180, 90, 220, 110)},
      {"turned half way", -1.0, -1.0, 300.0, 200.0, "add_ellipse 200,150 r10,5 f0 #ffffff",
       CRect(190, 145, 210, 155)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cad_host host;
    host.pipe.scale_x_m = c.sx;
    host.pipe.scale_y_m = c.sy;
    host.pipe.offset_x_m = c.ox;
    host.pipe.offset_y_m = c.oy;
    Markers ellipse(&host.view, QK_Point(100, 50), 10, 5);
    // Here the radii are image lengths and do widen the box: 100 - 10 to 100 + 10 and 50 - 5 to 50
    // + 5, whatever the view's scale.
    expect_bound(ellipse, {90, 45, 110, 55});
    const auto drawn = ellipses(ellipse, host.pipe);
    ASSERT_EQ(drawn.size(), 2U);
    // Index 1 is the ellipse in the overlay's own colour; its black copy comes first.
    EXPECT_EQ(drawn[1], c.outline);
    EXPECT_EQ(ellipse.get_hit_rect(), c.hit);
  }
}

TEST(Polypoint_overlay, NodesAreReadStrictlyAndBounded) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<QK_Point> points;
    std::size_t refused;
  };
  // Empty pieces are skipped without being counted, while a malformed piece is counted and its
  // neighbours are kept. The "extra parts" row refuses a third number, a plus sign, a leading
  // space and a trailing space. A number too long to read is refused, but a readable one beyond
  // the limit is clamped: 2000000 becomes 1 << 20, or 1048576.
  const Case cases[] = {
      {"two points", "10:20;30:40", {{10, 20}, {30, 40}}, 0},
      {"empty pieces", ";10:20;;30:40;", {{10, 20}, {30, 40}}, 0},
      {"negative", "-3:-4", {{-3, -4}}, 0},
      {"a piece without y", "10:20;30", {{10, 20}}, 1},
      {"letters", "10:20;x:5;7:y", {{10, 20}}, 2},
      {"extra parts", "5:3:2;+5:3; 5:3;5:3 ", {}, 4},
      {"out of range", "99999999999999999999:1", {}, 1},
      {"clamped", "2000000:-2000000", {{1 << 20, -(1 << 20)}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Polypoint_nodes nodes = parse_polypoint_nodes(c.text);
    EXPECT_EQ(nodes.points, c.points);
    EXPECT_EQ(nodes.refused, c.refused);
    EXPECT_FALSE(nodes.too_many);
  }
  std::string many;
  // The <= makes one point more than the limit. The result is then no points at all, not the first
  // ones up to the limit.
  for (std::size_t i = 0; i <= max_polypoint_points; ++i) many += "1:2;";
  EXPECT_EQ(parse_polypoint_nodes(many).points.size(), 0U);
  EXPECT_TRUE(parse_polypoint_nodes(many).too_many);
}

TEST(Polypoint_overlay, ARestoredMarkerIsTheMarkerThatWasStored) {
  struct Case {
    const char* name;
    Markers stored;
    Box bound;
  };
  Cad_host host;
  Case cases[] = {
      {"dots", Markers(&host.view, std::vector<QK_Point>{{10, 20}, {30, 40}}), {10, 20, 30, 40}},
      {"ellipse", Markers(&host.view, QK_Point(100, 100), 20, 8), {80, 92, 120, 108}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe_overlay record(1);
    c.stored.save_state(&record);
    // Starts from a marker without points, so whatever matches afterwards came out of the record.
    Markers restored(&host.view);
    restored.restore_state(&record);
    EXPECT_EQ(restored.get_points(), c.stored.get_points());
    EXPECT_EQ(restored.xradius_m, c.stored.xradius_m);
    EXPECT_EQ(restored.image_radii_m, c.stored.image_radii_m);
    EXPECT_EQ(restored.filled_m, c.stored.filled_m);
    // Checked against fixed numbers, since the box has to be right after restoring too: 100 - 20 =
    // 80 and 100 - 8 = 92 for the ellipse.
    expect_bound(restored, c.bound);
    Pipe_overlay again(1);
    restored.save_state(&again);
    // Saving the restored marker must give the same entries, so repeated storing and loading does
    // not drift.
    EXPECT_EQ(again.entries(), record.entries());
  }
  Pipe_overlay record(1);
  cases[0].stored.save_state(&record);
  EXPECT_EQ(value_of(record, "type"), "annotation_polypoint");
  EXPECT_EQ(value_of(record, "nodes"), "10:20;30:40");
  // For dots this 1 is a device pixel, as the zoom 3 test shows, not an image length.
  EXPECT_EQ(value_of(record, "xradius"), "1");
}

TEST(Polypoint_overlay, MalformedOrTooManyNodesAreRefusedWithAWarning) {
  Cad_host host;
  Markers markers(&host.view);
  Pipe_overlay record = record_of({{"nodes", "10:20;30;x:1"}});
  Log_capture log;
  markers.restore_state(&record);
  // The valid point before the malformed pieces is kept; a single warning carries the count and
  // the first refused piece.
  EXPECT_EQ(markers.get_points(), (std::vector<QK_Point>{{10, 20}}));
  EXPECT_EQ(log.texts(), std::vector<std::string>{"Polypoint_overlay::restore_state - WARNING - 2 "
                                                  "malformed node(s) refused, the first \"30\"."});

  std::string many;
  for (std::size_t i = 0; i <= max_polypoint_points; ++i) many += "1:2;";
  Pipe_overlay huge = record_of({{"nodes", many}});
  // Clears the earlier warning, so the count below belongs to the second restore alone.
  log.clear();
  markers.restore_state(&huge);
  // The point from the previous restore must be gone as well: a refused list replaces the old
  // points instead of leaving them.
  EXPECT_TRUE(markers.get_points().empty());
  EXPECT_EQ(log.texts().size(), 1U);
  Pipe_overlay saved(1);
  markers.save_state(&saved);
  EXPECT_EQ(value_of(saved, "nodes"), many);  // kept as it was, not lost
}

}  // namespace
