// Each annotation shape rendered on the Cairo surface and written as a PNG:
// a few pixels on the shape carry its colour, the pixels it must leave
// alone stay the black of the empty pane.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "overlay/overlay.h"
#include "overlay/overlay_registry.h"
#include "tests/annotation/shapes_test_host.h"
#include "tests/support/temp_dir.h"
#include "viewer/cairo_display.h"

namespace {

using namespace shapes_test;

// Colours are compared as 24-bit RGB, after at() has masked off the top byte.
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t red = 0xff0000;

// Owns one Cairo surface from the constructor to the destructor. Copying is disabled because two
// copies would each release the same reference.
class Png {
 public:
  // Cairo does not return null for a file it cannot read but a surface in an error state. So ok()
  // has to be checked before at(), which would otherwise have no pixel data to read.
  explicit Png(const std::string& path)
      : surface_m(cairo_image_surface_create_from_png(path.c_str())) {}
  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;
  ~Png() { cairo_surface_destroy(surface_m); }
  bool ok() const { return cairo_surface_status(surface_m) == CAIRO_STATUS_SUCCESS; }
  std::uint32_t at(int x, int y) const {
    // The stride is counted in bytes and may be wider than the row's pixels, so the row offset is
    // added to the byte pointer before the cast to 32-bit pixels. Coordinates are not
    // range-checked: they must lie inside the image, and near() needs one more pixel on each side.
    const unsigned char* data = cairo_image_surface_get_data(surface_m);
    const int stride = cairo_image_surface_get_stride(surface_m);
    return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xffffffu;
  }
  // Whether the pixel or one of its eight neighbours has `colour`: the
  // pen's half-width puts a line on one of two pixel rows.
  bool near(QK_Point p, std::uint32_t colour) const {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (at(p.x_m + dx, p.y_m + dy) == colour) return true;
    return false;
  }

 private:
  cairo_surface_t* surface_m;
};

// The keys are in image pixels, the two point lists in device pixels, so they differ by the zoom.
struct Png_case {
  const char* name;
  const char* type;
  std::vector<State_dictionary::Entry> keys;
  double zoom;
  std::vector<QK_Point> inked;  // device pixels on the shape (within one pixel)
  std::vector<QK_Point> empty;  // device pixels it leaves black
};

TEST(Shapes_png, EachShapeLandsOnItsPixels) {
  // At zoom 2 the circle at (100, 100) with radius 25 lies around (200, 200) with radius 50, so it
  // crosses (250, 200). The point mark keeps its device size: its centre maps to (160, 80) at zoom
  // 8 and to (100, 50) at zoom 0.25, and in both cases 7 pixels to the right is inked and 10 is
  // black.
  const Png_case cases[] = {
      {"arrow: the shaft stops at the head's base",
       "annotation_arrow",
       {{"sx", "100"}, {"sy", "100"}, {"ex", "300"}, {"ey", "100"}},
       1.0,
       {{200, 100}, {276, 97}, {290, 97}, {300, 100}},
       {{288, 100}, {200, 110}, {320, 100}}},
      {"circle",
       "annotation_circle",
       {{"x", "100"}, {"y", "100"}, {"radius", "25"}},
       2.0,
       {{250, 200}, {200, 150}, {150, 200}, {200, 250}},
       {{200, 200}, {230, 230}, {260, 200}}},
      {"ellipse with negative radii",
       "annotation_ellipse",
       {{"x", "200"}, {"y", "200"}, {"xradius", "-60"}, {"yradius", "-40"}},
       1.0,
       {{260, 200}, {140, 200}, {200, 160}, {200, 240}},
       {{200, 200}, {260, 240}, {200, 250}}},
      {"polyline",
       "annotation_polyline",
       {{"nodes", "100:100;200:100;200:100;200:200"}},
       1.0,
       {{150, 100}, {200, 150}, {100, 100}},
       {{150, 150}, {200, 220}, {90, 100}}},
      {"point at zoom 8",
       "annotation_point",
       {{"x", "20"}, {"y", "10"}},
       8.0,
       {{167, 80}, {160, 75}, {155, 80}, {160, 73}},
       {{163, 77}, {170, 80}, {160, 90}}},
      {"point at zoom 0.25",
       "annotation_point",
       {{"x", "400"}, {"y", "200"}},
       0.25,
       {{107, 50}, {100, 45}, {95, 50}},
       {{103, 47}, {110, 50}, {100, 60}}},
  };
  const Temp_dir folder;
  for (const Png_case& c : cases) {
    SCOPED_TRACE(c.name);
    Test_host host;
    host.pipe.scale_x_m = host.pipe.scale_y_m = c.zoom;
    // The record's id must match the set_id call below, because restore_state() without an
    // argument finds its record in the host's store. The reference points into that store, so the
    // keys put here are what it reads.
    Pipe_overlay& stored = host.store.add_record(0, 1);
    stored.put_value("type", c.type);
    for (const auto& [key, value] : c.keys) stored.put_value(key, value);
    stored.put_value("color", "#ff0000");
    std::unique_ptr<QK_Overlay> overlay = make_overlay(c.type, &host.view, nullptr);
    ASSERT_NE(overlay, nullptr);
    overlay->set_pipe(&host.pipe);
    overlay->set_id(1);
    overlay->restore_state();

    Cairo_display display(pane, pane);
    overlay->set(&display, 0, 0, pane, pane);
    const std::string path = folder.file("shapes_" + std::string(c.type) + ".png");
    std::string error;
    ASSERT_TRUE(display.write_png(path, error)) << error;
    const Png png(path);
    ASSERT_TRUE(png.ok());
    for (const QK_Point& p : c.inked)
      EXPECT_TRUE(png.near(p, red)) << "no ink near " << p.x_m << "," << p.y_m;
    for (const QK_Point& p : c.empty)
      EXPECT_EQ(png.at(p.x_m, p.y_m), black) << "ink at " << p.x_m << "," << p.y_m;
    // The file name depends on the type alone, so both point cases write to the same path;
    // removing it leaves no earlier image behind.
    std::remove(path.c_str());
  }
}

}  // namespace
