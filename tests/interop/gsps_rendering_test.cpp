// DCMTK renders the exported presentation state over the image, and its
// annotations sit where overlay-viewer's picture shows them, within one
// pixel, for a plain view and for a turned, mirrored, zoomed and panned one.
//
// DCMTK's dcmp2pgm applies the state's displayed area, turn, mirror and
// window to the image, but draws no graphic annotation (its manual says so):
// it writes each overlay plane the state activates, through the same
// spatial steps, beside the image. So the test rasterizes the state's own
// graphic objects, read back from the file, into an overlay plane of a copy
// of it, and compares what dcmp2pgm makes of that plane with the viewer's
// picture.
#include <cairo.h>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcovlay.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "host/pipe_commands.h"
#include "tests/interop/gsps_reading.h"
#include "tests/interop/interop_fixture.h"
#include "viewer/view_commands.h"

namespace {

struct Grey_map {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  bool on(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] > 127;
  }
};

// A binary PGM ("P5", 8 bits).
Grey_map read_pgm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Grey_map map;
  in >> magic >> map.width >> map.height >> maximum;
  in.get();
  map.pixels.assign(static_cast<std::size_t>(map.width) * static_cast<std::size_t>(map.height), 0);
  in.read(reinterpret_cast<char*>(map.pixels.data()),
          static_cast<std::streamsize>(map.pixels.size()));
  EXPECT_EQ(magic, "P5");
  EXPECT_TRUE(in.good()) << path;
  return map;
}

// The viewer's picture: where it drew in white.
Grey_map drawn(Cairo_display& display) {
  cairo_surface_t* surface = display.render();
  Grey_map map;
  map.width = cairo_image_surface_get_width(surface);
  map.height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < map.height; ++y)
    for (int x = 0; x < map.width; ++x) {
      const auto pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
      const bool white =
          ((pixel >> 16) & 0xff) > 127 && ((pixel >> 8) & 0xff) > 127 && (pixel & 0xff) > 127;
      map.pixels.push_back(white ? 255 : 0);
    }
  return map;
}

// The graphic objects in image pixels, one bit a pixel.
class Bitmap {
 public:
  Bitmap(int width, int height)
      : width_m(width), height_m(height), bits_m(static_cast<std::size_t>(width * height), false) {}
  void set(double x, double y) {
    const int px = static_cast<int>(std::floor(x));
    const int py = static_cast<int>(std::floor(y));
    if (px >= 0 && py >= 0 && px < width_m && py < height_m)
      bits_m[static_cast<std::size_t>(py * width_m + px)] = true;
  }
  void line(double x1, double y1, double x2, double y2) {
    const int steps = static_cast<int>(std::hypot(x2 - x1, y2 - y1) * 4.0) + 1;
    for (int i = 0; i <= steps; ++i) set(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
  }
  void ellipse(double cx, double cy, double rx, double ry) {
    for (int i = 0; i < 2000; ++i) {
      const double t = i * 2.0 * M_PI / 2000;
      set(cx + rx * std::cos(t), cy + ry * std::sin(t));
    }
  }
  void draw(const Gsps_object& o) {
    const std::vector<float>& p = o.points;
    if (o.type == "POLYLINE")
      for (std::size_t i = 2; i + 1 < p.size(); i += 2) line(p[i - 2], p[i - 1], p[i], p[i + 1]);
    else if (o.type == "POINT")
      set(p[0], p[1]);
    else if (o.type == "CIRCLE") {
      const double r = std::hypot(p[2] - p[0], p[3] - p[1]);
      ellipse(p[0], p[1], r, r);
    } else if (o.type == "ELLIPSE") {  // its axes along the rows and columns
      const double major = std::hypot(p[2] - p[0], p[3] - p[1]) / 2.0;
      const double minor = std::hypot(p[6] - p[4], p[7] - p[5]) / 2.0;
      const bool wide = std::fabs(p[2] - p[0]) > std::fabs(p[3] - p[1]);
      ellipse((p[0] + p[2]) / 2.0, (p[1] + p[3]) / 2.0, wide ? major : minor, wide ? minor : major);
    }
  }
  // Overlay Data: the bits one after the other, the first in the lowest bit.
  std::vector<Uint16> words() const {
    std::vector<Uint16> out((bits_m.size() + 15) / 16, 0);
    for (std::size_t i = 0; i < bits_m.size(); ++i)
      if (bits_m[i]) out[i / 16] = static_cast<Uint16>(out[i / 16] | (1u << (i % 16)));
    return out;
  }

 private:
  int width_m;
  int height_m;
  std::vector<bool> bits_m;
};

// A copy of the state with its graphic objects as an activated overlay plane.
void add_overlay_plane(DcmFileFormat& gsps, const std::string& image_path, int columns, int rows,
                       const std::string& path) {
  Gsps_read_back back(gsps, image_path);
  Bitmap bitmap(columns, rows);
  for (const Gsps_object& o : back.objects()) bitmap.draw(o);
  DcmItem plane;
  plane.putAndInsertUint16(DcmTagKey(0x6000, 0x0010), static_cast<Uint16>(rows));
  plane.putAndInsertUint16(DcmTagKey(0x6000, 0x0011), static_cast<Uint16>(columns));
  plane.putAndInsertString(DcmTagKey(0x6000, 0x0040), "G");
  const Sint16 origin[2] = {1, 1};
  plane.putAndInsertSint16Array(DcmTagKey(0x6000, 0x0050), origin, 2);
  plane.putAndInsertUint16(DcmTagKey(0x6000, 0x0100), 1);
  plane.putAndInsertUint16(DcmTagKey(0x6000, 0x0102), 0);
  const std::vector<Uint16> words = bitmap.words();
  auto* data = new DcmOverlayData(DcmTag(DcmTagKey(0x6000, 0x3000), EVR_OW));
  data->putUint16Array(words.data(), static_cast<unsigned long>(words.size()));
  plane.insert(data);
  DVPresentationState& ps = back.ps();
  ASSERT_TRUE(ps.addOverlayToPresentationState(plane, 0x6000, 0x6000).good());
  ASSERT_TRUE(ps.activateOverlayInPresentationState(0, 0).good());
  DcmFileFormat copy;
  ASSERT_TRUE(ps.write(*copy.getDataset(), OFFalse).good());
  ASSERT_TRUE(copy.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
}

// DCMTK renders the whole image turned and mirrored as the state says; the
// pane shows the displayed area of it at the view's zoom. A position of
// DCMTK's rendering and of the pane, both ways.
class Placement {
 public:
  Placement(DVPresentationState& ps, int columns, int rows, int pane_width)
      : rotation_m(static_cast<int>(ps.getRotation()) * 90),
        flip_m(ps.getFlip() != OFFalse),
        columns_m(columns),
        rows_m(rows) {
    Sint32 left = 0;
    Sint32 top = 0;
    Sint32 right = 0;
    Sint32 bottom = 0;
    EXPECT_TRUE(ps.getImageRelativeDisplayedArea(left, top, right, bottom).good());
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    turned(left - 1.0, top - 1.0, x1, y1);
    turned(right, bottom, x2, y2);
    origin_x_m = std::min(x1, x2);
    origin_y_m = std::min(y1, y2);
    scale_m = pane_width / std::fabs(x2 - x1);
  }
  double scale() const { return scale_m; }
  // An image position (pixel i covers [i, i + 1)) in DCMTK's rendering.
  void turned(double x, double y, double& tx, double& ty) const {
    const bool across = rotation_m == 90 || rotation_m == 270;
    switch (rotation_m) {
      case 90:
        tx = rows_m - y;
        ty = x;
        break;
      case 180:
        tx = columns_m - x;
        ty = rows_m - y;
        break;
      case 270:
        tx = y;
        ty = columns_m - x;
        break;
      default:
        tx = x;
        ty = y;
    }
    if (flip_m) tx = (across ? rows_m : columns_m) - tx;
  }
  void to_pane(double x, double y, double& px, double& py) const {
    px = (x - origin_x_m) * scale_m;
    py = (y - origin_y_m) * scale_m;
  }
  void from_pane(double x, double y, double& rx, double& ry) const {
    rx = x / scale_m + origin_x_m;
    ry = y / scale_m + origin_y_m;
  }

 private:
  int rotation_m;
  bool flip_m;
  int columns_m;
  int rows_m;
  double origin_x_m = 0.0;
  double origin_y_m = 0.0;
  double scale_m = 1.0;
};

using Mapping = std::function<void(double, double, double&, double&)>;

// The pixels of `a`, their centres mapped into b's pixels, with no pixel of
// `b` within `tolerance` (those mapped outside `b`, or `skipped`, not
// counted).
int unmatched(const Grey_map& a, const Mapping& map, const Grey_map& b, int tolerance,
              const std::function<bool(int, int)>& skipped = nullptr) {
  int missing = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (!a.on(x, y) || (skipped && skipped(x, y))) continue;
      double mx = 0;
      double my = 0;
      map(x + 0.5, y + 0.5, mx, my);
      const int bx = static_cast<int>(std::floor(mx));
      const int by = static_cast<int>(std::floor(my));
      if (bx < 0 || by < 0 || bx >= b.width || by >= b.height) continue;
      bool found = false;
      for (int dy = -tolerance; dy <= tolerance && !found; ++dy)
        for (int dx = -tolerance; dx <= tolerance && !found; ++dx) found = b.on(bx + dx, by + dy);
      if (!found) ++missing;
    }
  return missing;
}

int count_on(const Grey_map& m) {
  int n = 0;
  for (unsigned char p : m.pixels) n += p > 127 ? 1 : 0;
  return n;
}

TEST(Gsps_rendering, DcmtkDrawsTheAnnotationsWhereOverlayViewerShowsThem) {
  if (std::system("dcmp2pgm --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no dcmp2pgm";
  struct Case {
    const char* name;
    int pane_width;
    int pane_height;
    IM_ORIENT code;
    double zoom;  // 0: as fitted
    double pan_x;
    double pan_y;
  };
  const Case cases[] = {
      {"the image as it is", 120, 90, 0, 0.0, 0.5, 0.5},
      {"turned, mirrored, zoomed 2 and panned", 100, 120, 7, 2.0, 0.45, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image_plan plan = flat_image(120, 90);
    plan.pixel = [](int, int) { return 0; };
    Interop_view v(plan, c.pane_width, c.pane_height);
    Modify_pipe_wl_abs window(100.0, 1000.0);  // the image black
    v.view().apply_pipe_modifier(&window, 0);
    if (c.zoom > 0.0) {
      Modify_pipe_orient orient(c.code);
      Modify_pipe_zoom_to zoom(c.zoom);
      Modify_pipe_pan_to pan(c.pan_x, c.pan_y);
      for (Pipe_modifier* m : std::initializer_list<Pipe_modifier*>{&orient, &zoom, &pan})
        v.view().apply_pipe_modifier(m, 0);
    }
    v.add("annotation_line", {{"sx", "10"}, {"sy", "12"}, {"ex", "70"}, {"ey", "40"}});
    v.add("annotation_arrow", {{"sx", "100"}, {"sy", "80"}, {"ex", "60"}, {"ey", "55"}});
    v.add("annotation_circle", {{"x", "45"}, {"y", "50"}, {"radius", "15"}});
    v.add("annotation_ellipse", {{"x", "90"}, {"y", "30"}, {"xradius", "18"}, {"yradius", "10"}});
    v.add("annotation_polyline", {{"nodes", "20:80;40:65;40:65;60:85"}});
    v.add("annotation_point", {{"x", "105"}, {"y", "60"}});
    v.view().update();
    const Grey_map picture = drawn(v.display());

    const auto gsps = v.presentation_state();
    const std::string copy = v.dir().file("with-plane.dcm");
    add_overlay_plane(*gsps, v.image_path(), 120, 90, copy);
    const std::string command = "cd '" + v.dir().path().string() + "' && dcmp2pgm -v -p '" + copy +
                                "' '" + v.image_path() + "' image.pgm >dcmp2pgm.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string plane_file;
    for (const auto& entry : std::filesystem::directory_iterator(v.dir().path()))
      if (entry.path().filename().string().rfind("ovl_", 0) == 0)
        plane_file = entry.path().string();
    ASSERT_FALSE(plane_file.empty()) << "dcmp2pgm wrote no overlay plane";
    const Grey_map image = read_pgm(v.dir().file("image.pgm"));
    const Grey_map plane = read_pgm(plane_file);
    ASSERT_EQ(plane.width, image.width);
    ASSERT_EQ(plane.height, image.height);
    ASSERT_GT(count_on(plane), 300);
    Gsps_read_back back(*gsps, v.image_path());
    const Placement place(back.ps(), 120, 90, picture.width);
    EXPECT_DOUBLE_EQ(place.scale(), c.zoom > 0.0 ? c.zoom : 1.0);
    // A point is a position: the marker around it is the viewer's own.
    std::vector<std::pair<double, double>> points;
    for (const Gsps_object& o : back.objects())
      if (o.type == "POINT") {
        double tx = 0;
        double ty = 0;
        double px = 0;
        double py = 0;
        place.turned(o.points[0], o.points[1], tx, ty);
        place.to_pane(tx, ty, px, py);
        points.emplace_back(px, py);
      }
    const auto marker = [&points](int x, int y) {
      for (const auto& [px, py] : points)
        if (std::hypot(x + 0.5 - px, y + 0.5 - py) <= 9.0) return true;
      return false;
    };
    // Every pixel DCMTK draws lies within one pixel of the viewer's drawing,
    // and every pixel the viewer draws within one image pixel of DCMTK's.
    EXPECT_EQ(
        unmatched(
            plane,
            [&place](double x, double y, double& px, double& py) { place.to_pane(x, y, px, py); },
            picture, 1),
        0);
    EXPECT_EQ(
        unmatched(
            picture,
            [&place](double x, double y, double& rx, double& ry) { place.from_pane(x, y, rx, ry); },
            plane, 1, marker),
        0);
  }
}

}  // namespace
