// Point_overlay: the fixed-size target at any zoom, placed by one click,
// dragged inside the viewport, its first-layout save and its record.
#include <gtest/gtest.h>

#include "annotation/point_overlay.h"
#include "tests/annotation/shapes_test_host.h"

namespace {

using namespace shapes_test;

// Checks a point marker that is stored in image pixels but drawn and hit-tested at a fixed size in
// device pixels. The derived class opens the protected state, and place() sets the marker through
// a record, so a test can skip the click that would otherwise construct it. A single press
// completes the construction; later presses either grab the marker or miss and deactivate it. The
// first layout also triggers one save, which depends on whether the marker was placed by then and
// on the kind of overlay.
class Open_point : public Point_overlay {
 public:
  using Point_overlay::create_state_m;
  using Point_overlay::drag_state_m;
  using Point_overlay::initial_save_done_m;
  using Point_overlay::marker_m;
  using Point_overlay::pick_test;
  using Point_overlay::Point_overlay;
  using Point_overlay::restore_state;
  using Point_overlay::save_state;
};

class Point_test : public Overlay_fixture<Open_point> {
 protected:
  // Restoring completes the point without picking it and without reporting a change, so tests that
  // drag or delete it call pick() afterwards.
  void place(QK_Point image_point) {
    Pipe_overlay record =
        record_of({{"x", std::to_string(image_point.x_m)}, {"y", std::to_string(image_point.y_m)}});
    overlay->restore_state(&record);
  }
  QK_Point centre() const { return overlay->marker_m.center_m; }
};

// The marker (circle and cross) in `prefix` calls, centred at m.
std::vector<std::string> marker(const std::string& prefix, QK_Point m) {
  return {outline(prefix, m, 7, 7), line(prefix, {m.x_m, m.y_m - 7, m.x_m, m.y_m + 7}),
          line(prefix, {m.x_m - 7, m.y_m, m.x_m + 7, m.y_m})};
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Only the centre goes through the zoom: 400 * 0.25 = 100 and 20 * 8 = 160, while the radius stays
// 7. The shadow is the same marker one pixel right and down. When picked, draw() adds a ring of
// radius 14 with its own shadow, which is why black is set a second time.
TEST_F(Point_test, TheTargetKeepsItsSizeAtEveryZoom) {
  struct Case {
    const char* name;
    double zoom;
    QK_Point image_point;
    QK_Point device_point;
  };
  const Case cases[] = {
      {"zoom 0.25", 0.25, {400, 200}, {100, 50}},
      {"zoom 1", 1.0, {100, 50}, {100, 50}},
      {"zoom 8", 8.0, {20, 10}, {160, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    recreate();
    host.pipe.scale_x_m = host.pipe.scale_y_m = c.zoom;
    place(c.image_point);
    const QK_Point m = c.device_point;
    const QK_Point s = m + QK_Point(1, 1);
    EXPECT_EQ(calls_of_set(),
              joined({{"set_clip_rect 0,0 511,511", "set_line_width 1", "set_color #000000"},
                      marker("add", s),
                      {"set_color #ffffff"},
                      marker("add", m),
                      {"reset_clip"}}));
    base().set_picked();
    EXPECT_EQ(calls_of_draw(),
              joined({{"set_clip_rect 0,0 511,511", "set_line_width 1", "set_color #000000"},
                      marker("draw", s),
                      {"set_color #ffffff"},
                      marker("draw", m),
                      {"set_color #000000", outline("draw", s, 14, 14), "set_color #ffffff",
                       outline("draw", m, 14, 14), "reset_clip"}}));
    // The hit area is the inside of the 7-pixel circle around the mapped centre.
    const struct {
      QK_Point offset;
      int hit;
    } probes[] = {{{0, 0}, 1}, {{6, 0}, 1}, {{0, -6}, 1}, {{7, 0}, 0}, {{5, 5}, 0}, {{4, 5}, 1}};
    // A hit needs a distance strictly below 7: (4, 5) gives 16 + 25 = 41, under 49, but (5, 5)
    // gives 50 and (7, 0) exactly 49, and both miss.
    for (const auto& probe : probes) {
      const QK_Point p = m + probe.offset;
      // Preset to POINT so that a miss has to overwrite it with NOTHING to pass.
      Point_overlay::Drag_state ds = Point_overlay::POINT;
      EXPECT_EQ(overlay->pick_test(p.x_m, p.y_m, &ds), probe.hit) << p.x_m << "," << p.y_m;
      EXPECT_EQ(ds, probe.hit != 0 ? Point_overlay::POINT : Point_overlay::NOTHING);
    }
  }
}

TEST_F(Point_test, OneClickPlacesItWithoutADrag) {
  host.pipe.scale_x_m = host.pipe.scale_y_m = 2.0;
  ASSERT_EQ(pick(200, 100), 1);
  EXPECT_EQ(press(200, 100, 2), 1);  // other buttons are taken before it is placed
  EXPECT_EQ(press(200, 100), 1);
  EXPECT_EQ(overlay->create_state_m, 2);
  // The device position is divided by the zoom: 200 / 2 = 100 and 100 / 2 = 50.
  EXPECT_EQ(centre(), QK_Point(100, 50));
  EXPECT_EQ(overlay->drag_state_m, Point_overlay::NOTHING);
  // The placing press starts no drag, so its release finds nothing to end and returns 0.
  EXPECT_EQ(release(200, 100), 0);
  EXPECT_EQ(dirty.count(), 1);  // the placement, told once
  EXPECT_EQ(press(200, 100, 2), 0);
  EXPECT_EQ(move(300, 300), 1);  // no rubber band
  EXPECT_EQ(centre(), QK_Point(100, 50));
}

// The centre jumps to the pointer without a grab offset: pressed at (203, 202) and dragged to
// (300, 250), it lands on (300, 250). Positions outside are handled but ignored, so the release at
// (600, 600) ends the drag, reports one change and keeps the last accepted centre.
TEST_F(Point_test, DraggingStaysAtTheLastPositionInside) {
  place({200, 200});
  pick(200, 200);
  ASSERT_EQ(press(203, 202), 1);
  EXPECT_EQ(overlay->drag_state_m, Point_overlay::POINT);
  EXPECT_EQ(drag(300, 250), 1);
  EXPECT_EQ(centre(), QK_Point(300, 250));
  EXPECT_EQ(drag(512, 250), 1);
  EXPECT_EQ(drag(300, -1), 1);
  EXPECT_EQ(centre(), QK_Point(300, 250));
  EXPECT_EQ(release(600, 600), 1);
  EXPECT_EQ(centre(), QK_Point(300, 250));
  EXPECT_EQ(dirty.count(), 1);
  EXPECT_EQ(overlay->drag_state_m, Point_overlay::NOTHING);
  EXPECT_EQ(drag(310, 250), 0);   // the drag has ended
  EXPECT_EQ(press(100, 100), 0);  // a miss deactivates
  EXPECT_EQ(base().picked(), 0);
}

TEST_F(Point_test, DeletionKeysRemoveIt) {
  place({200, 200});
  pick(200, 200);
  EXPECT_EQ(key(1024, 'p'), 0);
  EXPECT_EQ(key(1060), 1);
  EXPECT_EQ(host.view.removed_m, std::vector<QK_Overlay*>{overlay.get()});
  EXPECT_EQ(dirty.count(), 1);
}

TEST(Point_without_view, TheDeletionKeyIsLoggedAndRefused) {
  // Built without the fixture, because the view given to the constructor has to be null here.
  Open_point point(nullptr, nullptr);
  point.set_picked();
  Log_capture log;
  EXPECT_EQ(point.key_press(0, 0, 1024, 8, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(log.texts(),
            std::vector<std::string>{"Point_overlay::key_press - ERROR - Image view not set."});
}

// The first layout sets initial_save_done_m whether or not there is a point to store. In the
// second case it runs before the press, so the layouts after the placement do not ask again and
// nothing is stored. Presentation-state and structured-report overlays neither store nor set the
// flag.
TEST(Point_first_layout, AsksOnceForTheRecordToBeStored) {
  struct Case {
    const char* name;
    bool ps;
    bool sr;
    bool placed_before_layout;
    std::size_t stores;
  };
  const Case cases[] = {
      {"placed, then laid out", false, false, true, 1},
      {"laid out before it was placed: asked, nothing to store", false, false, false, 0},
      {"presentation-state overlay", true, false, true, 0},
      {"structured-report overlay", false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Test_host host;
    // The record's number 4 has to match the id set below, as the stored record is looked up under
    // {0, 4}.
    host.store.add_record(0, 4);
    Recording_display surface;
    Open_point point(&host.view, nullptr);
    point.set_pipe(&host.pipe);
    point.set_id(4);
    point.set_ps_overlay(c.ps ? 1 : 0);
    point.set_sr_overlay(c.sr ? 1 : 0);
    if (!c.placed_before_layout) point.set(&surface, 0, 0, pane, pane);
    point.set_picked();
    point.button_press(30, 40, 1, 0, 0, nullptr);
    point.set(&surface, 0, 0, pane, pane);
    point.set(&surface, 0, 0, pane, pane);
    EXPECT_EQ(point.initial_save_done_m, c.ps || c.sr ? 0 : 1);
    EXPECT_EQ(host.store.changes_m.size(), c.stores);
    if (c.stores != 0) {
      EXPECT_STREQ(host.store.records_m.at({0, 4}).get_value("x"), "30");
      // Later layouts do not ask again, even after a change.
      point.marker_m.center_m = QK_Point(50, 60);
      point.set(&surface, 0, 0, pane, pane);
      EXPECT_EQ(host.store.changes_m.size(), c.stores);
    }
  }
}

TEST_F(Point_test, WithoutAPipelineTheMessagesDifferByHandler) {
  place({200, 200});
  pick(200, 200);
  // Starts a drag while the pipeline is still there, so the drag and release below have something
  // to refuse.
  press(200, 200);
  overlay->set_pipe(nullptr);
  Log_capture log;
  EXPECT_EQ(drag(210, 200), 0);
  EXPECT_EQ(release(210, 200), 0);
  EXPECT_EQ(press(210, 200), 0);
  EXPECT_EQ(overlay->pick_test(200, 200, nullptr), 0);
  overlay->draw();
  Recording_display other;
  // The pipeline is checked before the new surface is taken over, so the earlier output stays in
  // place.
  overlay->set(&other, 0, 0, 10, 10);
  EXPECT_EQ(base().get_output(), &surface);  // the layout was not stored
  const std::vector<std::string> expected = {
      "Point_overlay::pointer_drag - ERROR - Pipe not specified.",
      "Point_overlay::button_release - ERROR - Pipe not specified.",
      "Point_overlay::button_press - ERROR - Pipe not specified.",
      "Point_overlay::draw - ERROR - Pipe not specified",
      "Point_overlay::set - ERROR - Pipe not specified",
  };
  // Six calls give five messages, since pick_test() returns 0 silently. The texts from draw() and
  // set() have no full stop, unlike those of the pointer handlers.
  EXPECT_EQ(log.texts(), expected);
}

TEST_F(Point_test, RecordHoldsTheCentreOnly) {
  place({12, 34});
  Pipe_overlay record(1);
  overlay->save_state(&record);
  const std::vector<State_dictionary::Entry> expected = {
      {"type", "annotation_point"}, {"x", "12"}, {"y", "34"}};
  EXPECT_EQ(record.entries(), expected);

  // The radius entry is ignored and the marker stays at 7 by 7, while the missing y keeps the 34
  // restored earlier.
  Pipe_overlay no_y = record_of({{"x", "5"}, {"radius", "40"}});
  Log_capture log;
  overlay->restore_state(&no_y);
  EXPECT_EQ(overlay->marker_m, QK_Ellipse(QK_Point(5, 34), 7, 7));
  EXPECT_EQ(overlay->create_state_m, 2);
  EXPECT_EQ(log.texts(), std::vector<std::string>{
                             "Point_overlay::restore_state - WARNING - Y-coordinate is not set "
                             "properly."});
}

}  // namespace
