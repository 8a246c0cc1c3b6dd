// Every annotation shape through the host's storage path: drawn with
// events, stored, restored into an overlay made by the registry from the
// stored "type", and stored again with the identical record. Damaged
// records restore with the expected messages to what they say, no more.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "annotation/arrow_overlay.h"
#include "annotation/arrow_win_ovl.h"
#include "annotation/circle_overlay.h"
#include "annotation/ellipse_overlay.h"
#include "annotation/line_win_ovl.h"
#include "annotation/point_overlay.h"
#include "annotation/polyline_overlay.h"
#include "overlay/overlay_registry.h"
#include "tests/annotation/shapes_test_host.h"

namespace {

using namespace shapes_test;

// Used both as the key of the stored record and as the overlay's id; the two have to agree for
// storing and restoring to meet.
constexpr int id = 5;

// The host's side of one overlay: events, layout, storing and restoring.
class Host_driver {
 public:
  // Keeps references only, so the host and the surface must outlive the driver.
  explicit Host_driver(Test_host& host, Recording_display& surface)
      : host_m(host), surface_m(surface) {}

  void attach(QK_Overlay& overlay) {
    // The pipe goes in before the layout, since set() needs it to place the shape.
    overlay.set_pipe(&host_m.pipe);
    overlay.set_id(id);
    overlay.set(&surface_m, 0, 0, pane, pane);
  }
  // Picks before pressing, so the events reach an overlay that is selected. It stays picked
  // afterwards, which is why the drawing functions below can press again without another pick.
  void click(QK_Overlay& o, int x, int y) {
    o.pick(x, y);
    o.button_press(x, y, 1, 0, 0, nullptr);
    o.button_release(x, y, 1, 0, 0, nullptr);
  }
  // Stores the overlay into an empty stored record and returns what it wrote.
  Pipe_overlay store(QK_Overlay& overlay) {
    host_m.store.add_record(0, id);
    // A restored overlay arrives here without having been laid out, so this is its first layout; a
    // drawn one is just laid out again.
    overlay.set(&surface_m, 0, 0, pane, pane);
    overlay.save_state();
    // Returned by value: the next store puts an empty record under the same key, and the copy
    // keeps the earlier result for comparison.
    return host_m.store.records_m.at({0, id});
  }

 private:
  Test_host& host_m;
  Recording_display& surface_m;
};

// One shape with its own way of being built and drawn. The make function calls the constructor
// directly, while restoring goes through the registry by type name, so both ways of creating a
// shape are covered.
struct Shape_case {
  const char* name;
  std::function<std::unique_ptr<QK_Overlay>(Image_view*)> make;
  std::function<void(Host_driver&, QK_Overlay&)> draw;
  // The window line and arrow share the image shape's stored type, so the
  // registry restores them as shapes in image pixels, drawn where they were.
  const char* type;
};

template <class Shape>
std::unique_ptr<QK_Overlay> make_shape(Image_view* view) {
  // Every instance has the same signature, so any shape class fits the make member of the table.
  return std::make_unique<Shape>(view, nullptr);
}

// Two clicks, then a drag of the part at `grab` to `to`.
auto two_clicks_and_drag(QK_Point a, QK_Point b, QK_Point grab, QK_Point to) {
  // Captures by value, because the four points are parameters that are gone by the time the test
  // calls the function stored in the table.
  return [=](Host_driver& host, QK_Overlay& o) {
    host.click(o, a.x_m, a.y_m);
    host.click(o, b.x_m, b.y_m);
    o.button_press(grab.x_m, grab.y_m, 1, 0, 0, nullptr);
    o.pointer_drag(to.x_m, to.y_m, 1, 0, 0, nullptr);
    o.button_release(to.x_m, to.y_m, 1, 0, 0, nullptr);
  };
}

// The grab points are chosen on different parts. (200, 120) is the midpoint between (100, 100) and
// (300, 140), and the window arrow is taken at its second click instead. The circle is taken at
// its first click. For the ellipse, (140, 160) is the second click (260, 240) mirrored through the
// first one: 200-60 and 200-40.
const Shape_case shape_cases[] = {
    {"arrow", make_shape<Arrow_overlay>,
     two_clicks_and_drag({100, 100}, {300, 140}, {200, 120}, {210, 150}), "annotation_arrow"},
    {"window arrow", make_shape<Arrow_win_ovl>,
     two_clicks_and_drag({100, 100}, {300, 140}, {300, 140}, {320, 160}), "annotation_arrow"},
    {"window line", make_shape<Line_win_ovl>,
     two_clicks_and_drag({100, 100}, {300, 140}, {200, 120}, {220, 160}), "annotation_line"},
    {"circle", make_shape<Circle_overlay>,
     two_clicks_and_drag({200, 200}, {260, 200}, {200, 200}, {230, 240}), "annotation_circle"},
    {"ellipse", make_shape<Ellipse_overlay>,
     two_clicks_and_drag({200, 200}, {260, 240}, {140, 160}, {130, 150}), "annotation_ellipse"},
    {"polyline", make_shape<Polyline_overlay>,
     [](Host_driver& host, QK_Overlay& o) {
       host.click(o, 100, 100);
       host.click(o, 200, 100);
       o.button_press(200, 200, 1, 0, 0, nullptr);
       o.double_click(200, 200, 1, 0, 0, nullptr);
       o.button_release(200, 200, 1, 0, 0, nullptr);
       // This press drops the trailing zero-length segment and takes the vertex at (200, 100). No
       // drag event follows, so the new position arrives with the release alone.
       o.button_press(200, 100, 1, 0, 0, nullptr);
       o.button_release(220, 90, 1, 0, 0, nullptr);
     },
     "annotation_polyline"},
    {"point", make_shape<Point_overlay>,
     [](Host_driver& host, QK_Overlay& o) {
       // A single click is enough to place a point; the press and release after it act on the
       // finished mark, again without a drag between them.
       host.click(o, 150, 170);
       o.button_press(150, 170, 1, 0, 0, nullptr);
       o.button_release(160, 190, 1, 0, 0, nullptr);
     },
     "annotation_point"},
};

TEST(Shapes_record, EveryShapeSurvivesStoreRestoreAndStoreAgain) {
  // Device and image pixels differ in both directions: at 0.5 one device pixel covers two image
  // pixels, at 2.0 it covers half of one. A shape whose conversion lost something on the way would
  // differ in its second record.
  for (const double zoom : {0.5, 2.0}) {
    for (const Shape_case& c : shape_cases) {
      SCOPED_TRACE(std::string(c.name) + " at zoom " + std::to_string(zoom));
      Test_host host;
      host.pipe.scale_x_m = host.pipe.scale_y_m = zoom;
      Recording_display surface;
      Host_driver driver(host, surface);

      std::unique_ptr<QK_Overlay> drawn = c.make(&host.view);
      driver.attach(*drawn);
      c.draw(driver, *drawn);
      ASSERT_EQ(drawn->picked(), 1);
      // Deactivated before storing and drawing, so that it is compared with the restored shape in
      // the same unselected state and no handles enter the pictures.
      drawn->deactivate();
      const Pipe_overlay first = driver.store(*drawn);
      ASSERT_NE(first.get_value("type"), nullptr);
      EXPECT_STREQ(first.get_value("type"), c.type);

      // Made from the stored type name. The window line and arrow therefore come back as a
      // different class from the one that was drawn, and must still give the same record and
      // picture.
      std::unique_ptr<QK_Overlay> restored = make_overlay(c.type, &host.view, nullptr);
      ASSERT_NE(restored, nullptr);
      restored->set_pipe(&host.pipe);
      restored->set_id(id);
      restored->restore_state();
      const Pipe_overlay second = driver.store(*restored);
      // The comparison covers keys, values and their order.
      EXPECT_EQ(second.entries(), first.entries());

      // The restored shape is drawn where the drawn one was.
      Recording_display a;
      Recording_display b;
      drawn->set(&a, 0, 0, pane, pane);
      restored->set(&b, 0, 0, pane, pane);
      EXPECT_EQ(b.retained(), a.retained());
      // Two empty pictures would also be equal, so the drawn one must contain something.
      EXPECT_FALSE(a.retained().empty());
    }
  }
}

TEST(Shapes_record, EveryShapeTypeIsRegistered) {
  // The type annotation_line is not in this list; the window line case above reaches it through
  // make_overlay.
  for (const char* type : {"annotation_arrow", "annotation_circle", "annotation_ellipse",
                           "annotation_polyline", "annotation_point"})
    EXPECT_TRUE(is_registered_overlay_type(type)) << type;
}

// A damaged record restores to what it says: the record stored again shows
// exactly what the overlay took from it.
TEST(Shapes_record, DamagedRecordsRestoreWithTheirMessages) {
  // The log must match in full and in order, so an empty list means that the damage is accepted
  // without a message. The last member holds what the overlay writes back, apart from the
  // "archived" entry added in the loop.
  struct Case {
    const char* name;
    const char* type;
    std::vector<State_dictionary::Entry> record;
    std::vector<std::string> log;
    std::vector<State_dictionary::Entry> stored_again;
  };
  const std::string arrow_error = "Arrow_overlay::restore_state - ERROR - ";
  const std::string circle_warning = "Circle_overlay::restore_state - WARNING - ";
  const std::string ellipse_warning = "Ellipse_overlay::restore_state - WARNING - ";
  const std::string point_warning = "Point_overlay::restore_state - WARNING - ";
  // A missing coordinate or radius is reported and becomes 0, while a radius that is present but
  // unreadable, such as "big", becomes 0 silently. The radius 2147483648, one more than a 32-bit
  // int holds, is clamped to 1048576. In "abc;5:6;zz" the first token gives (0, 0) and the last
  // repeats (5, 6), so "0:0;5:6" remains; in "a:b;c:d;;x" everything falls on (0, 0), a single
  // vertex, and no segment is left.
  const Case cases[] = {
      {"arrow without coordinates",
       "annotation_arrow",
       {{"type", "annotation_arrow"}},
       {arrow_error + "Start X-coordinate not set properly.",
        arrow_error + "Start Y-coordinate not set properly.",
        arrow_error + "End X-coordinate not set properly.",
        arrow_error + "End Y-coordinate not set properly."},
       {{"type", "annotation_arrow"}, {"sx", "0"}, {"sy", "0"}, {"ex", "0"}, {"ey", "0"}}},
      {"zero-length arrow",
       "annotation_arrow",
       {{"type", "annotation_arrow"}, {"sx", "7"}, {"sy", "7"}, {"ex", "7"}, {"ey", "7"}},
       {},
       {{"type", "annotation_arrow"}, {"sx", "7"}, {"sy", "7"}, {"ex", "7"}, {"ey", "7"}}},
      {"circle with a text radius and no y",
       "annotation_circle",
       {{"type", "annotation_circle"}, {"x", "10"}, {"radius", "big"}},
       {circle_warning + "Y-coordinate is not set properly."},
       {{"type", "annotation_circle"}, {"x", "10"}, {"y", "0"}, {"radius", "0"}}},
      {"circle with an enormous radius",
       "annotation_circle",
       {{"type", "annotation_circle"}, {"x", "1"}, {"y", "2"}, {"radius", "2147483648"}},
       {},
       {{"type", "annotation_circle"}, {"x", "1"}, {"y", "2"}, {"radius", "1048576"}}},
      {"ellipse without radii",
       "annotation_ellipse",
       {{"type", "annotation_ellipse"}, {"x", "3"}, {"y", "4"}},
       {ellipse_warning + "X-radius is not set properly.",
        ellipse_warning + "Y-radius is not set properly."},
       {{"type", "annotation_ellipse"},
        {"x", "3"},
        {"y", "4"},
        {"xradius", "0"},
        {"yradius", "0"}}},
      {"ellipse with negative radii: their magnitudes",
       "annotation_ellipse",
       {{"type", "annotation_ellipse"},
        {"x", "3"},
        {"y", "4"},
        {"xradius", "-30"},
        {"yradius", "-20"}},
       {},
       {{"type", "annotation_ellipse"},
        {"x", "3"},
        {"y", "4"},
        {"xradius", "30"},
        {"yradius", "20"}}},
      {"polyline without nodes",
       "annotation_polyline",
       {{"type", "annotation_polyline"}},
       {},
       {{"type", "annotation_polyline"}, {"nodes", ""}}},
      {"polyline with non-numeric nodes",
       "annotation_polyline",
       {{"type", "annotation_polyline"}, {"nodes", "a:b;c:d;;x"}},
       {},
       {{"type", "annotation_polyline"}, {"nodes", ""}}},
      {"polyline with one readable node among others",
       "annotation_polyline",
       {{"type", "annotation_polyline"}, {"nodes", "abc;5:6;zz"}},
       {},
       {{"type", "annotation_polyline"}, {"nodes", "0:0;5:6"}}},
      {"point without x",
       "annotation_point",
       {{"type", "annotation_point"}, {"y", "-12"}},
       {point_warning + "X-coordinate is not set properly."},
       {{"type", "annotation_point"}, {"x", "0"}, {"y", "-12"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Test_host host;
    Recording_display surface;
    Host_driver driver(host, surface);
    // The damaged record has to be in the store under this id before restore_state() looks for it.
    Pipe_overlay& stored = host.store.add_record(0, id);
    for (const auto& [key, value] : c.record) stored.put_value(key, value);
    std::unique_ptr<QK_Overlay> overlay = make_overlay(c.type, &host.view, nullptr);
    ASSERT_NE(overlay, nullptr);
    overlay->set_pipe(&host.pipe);
    overlay->set_id(id);
    // Capturing starts after the setup, and the texts are compared before the overlay is stored,
    // so just the messages of the restore count.
    Log_capture log;
    overlay->restore_state();
    EXPECT_EQ(log.texts(), c.log);
    std::vector<State_dictionary::Entry> expected = c.stored_again;
    // Saving adds this entry after the shape's own keys, although the damaged record did not have
    // it. It goes last because the order of the entries is compared too.
    expected.emplace_back("archived", "0");
    EXPECT_EQ(driver.store(*overlay).entries(), expected);
  }
}

}  // namespace
