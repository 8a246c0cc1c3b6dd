// The Cairo surface's kept frames: after any sequence of group, pane and
// immediate changes, the picture rastered again only where things changed
// (the kept shapes painted through their masks) is, pixel for pixel, the
// picture of a fresh surface given the same lists and drawing every shape
// from its path.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "viewer/cairo_display.h"

namespace {

constexpr int side = 160;

// One drawing call with the pen it is made with.
struct Op {
  int kind = 0;  // 0 line, 1 rectangle, 2 ellipse, 3 arc, 4 text
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  int filled = 0;
  std::string color = "#ffffff";
  int width = 1;
  int style = 0;
  bool clipped = false;
  std::string text;
  bool operator==(const Op& o) const = default;
};

Op random_op(std::mt19937& random) {
  std::uniform_int_distribution<int> coordinate(-10, side + 10);
  std::uniform_int_distribution<int> extent(0, 40);
  static const char* const colors[] = {"#ffffff", "#000000", "#ff0000", "#20c040", "#a0a0a0"};
  Op op;
  op.kind = static_cast<int>(random() % 5);
  op.x = coordinate(random);
  op.y = coordinate(random);
  op.w = extent(random);
  op.h = extent(random);
  op.filled = static_cast<int>(random() % 2);
  op.color = colors[random() % 5];
  op.width = 1 + static_cast<int>(random() % 2);
  op.style = static_cast<int>(random() % 3);
  op.clipped = random() % 3 == 0;
  op.text = std::string("Mean: ") + std::to_string(random() % 1000);
  return op;
}

void apply(Cairo_display& d, const Op& op, bool retained) {
  d.set_color(op.color);
  d.set_line_width(op.width);
  d.set_line_style(op.style);
  if (op.clipped) d.set_clip_rect(QK_Rectangle(20, 30, 120, 110));
  switch (op.kind) {
    case 0:
      retained ? d.add_line(QK_Line(op.x, op.y, op.x + op.w, op.y + op.h))
               : d.draw_line(QK_Line(op.x, op.y, op.x + op.w, op.y + op.h));
      break;
    case 1:
      retained ? d.add_rectangle(QK_Rectangle(op.x, op.y, op.x + op.w, op.y + op.h), op.filled)
               : d.draw_rectangle(QK_Rectangle(op.x, op.y, op.x + op.w, op.y + op.h), op.filled);
      break;
    case 2:
      retained ? d.add_ellipse(QK_Ellipse(QK_Point(op.x, op.y), op.w, op.h), op.filled)
               : d.draw_ellipse(QK_Ellipse(QK_Point(op.x, op.y), op.w, op.h), op.filled);
      break;
    case 3: {
      if (!retained) {  // arcs are retained only
        d.draw_ellipse(QK_Ellipse(QK_Point(op.x, op.y), op.w, op.w), 0);
        break;
      }
      QK_Arc arc;
      arc.center_m = QK_Point(op.x, op.y);
      arc.radius_m = op.w;
      arc.start_angle_m = 0.0;
      arc.end_angle_m = op.filled != 0 ? 360.0 : 120.0;
      d.add_arc(arc, op.filled);
      break;
    }
    default: {
      QK_String text(QK_Point(op.x, op.y), op.text);
      text.font_m.size_m = 10 + op.w % 12;
      retained ? d.add_string(text, op.filled) : d.draw_string(text, op.filled);
      break;
    }
  }
  if (op.clipped) d.reset_clip();
}

// What a frame shows: groups by key, pane pictures, the immediate list.
struct Scene {
  std::map<std::uint64_t, std::vector<Op>> groups;
  std::map<int, std::uint8_t> panes;  // pane x -> its grey level
  std::vector<Op> loose;              // retained calls outside a group
  std::vector<Op> immediate;
};

void put_pane(Cairo_display& d, int x, std::uint8_t level) {
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(70) * 90, level);
  grey[5] = static_cast<std::uint8_t>(level + 40);  // not uniform
  d.put_pane_image(x, 10, 70, 90, grey);
}

std::vector<std::uint32_t> pixels(Cairo_display& d) {
  cairo_surface_t* s = d.render();
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  std::vector<std::uint32_t> out;
  for (int y = 0; y < side; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
    for (int x = 0; x < side; ++x) out.push_back(row[x] & 0xffffffu);
  }
  return out;
}

std::vector<std::uint32_t> fresh_picture(const Scene& scene) {
  Cairo_display d(side, side);
  d.keep_shape_masks(false);  // every shape drawn from its path
  for (const auto& [x, level] : scene.panes) put_pane(d, x, level);
  for (const auto& [key, ops] : scene.groups)
    for (const Op& op : ops) apply(d, op, true);
  for (const Op& op : scene.loose) apply(d, op, true);
  for (const Op& op : scene.immediate) apply(d, op, false);
  return pixels(d);
}

// Empty when equal, else how many pixels differ and the first of them.
std::string difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  int count = 0;
  std::string first;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    if (count++ == 0) {
      char text[96];
      std::snprintf(text, sizeof text, " first at (%zu, %zu): %06x instead of %06x", i % side,
                    i / side, a[i], b[i]);
      first = text;
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ;" + first;
}

TEST(Cairo_frames, KeptFramesShowWhatAFreshSurfaceShows) {
  std::mt19937 random(11);
  Cairo_display kept(side, side);
  Scene scene;
  for (int frame = 0; frame < 150; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const bool full = frame % 17 == 0;
    if (full) {
      kept.begin_frame();  // forgets the loose calls too
      scene.loose.clear();
    }
    // Groups: some replaced, some dropped, some new; a full frame lays out
    // every group again (most of them as they were).
    std::vector<std::uint64_t> keys;
    for (const auto& [key, ops] : scene.groups) keys.push_back(key);
    for (const std::uint64_t key : keys) {
      const unsigned what = random() % 8;
      if (what == 0) {
        scene.groups.erase(key);
        if (!full) kept.drop_retained_group(key);
        continue;
      }
      if (what == 1) scene.groups[key][0] = random_op(random);
      if (what == 1 || full) {
        kept.begin_retained_group(key);
        for (const Op& op : scene.groups[key]) apply(kept, op, true);
        kept.end_retained_group();
      }
    }
    if (random() % 2 == 0) {
      const std::uint64_t key = random() % 40;
      std::vector<Op> ops;
      for (unsigned i = 0; i < 1 + random() % 4; ++i) ops.push_back(random_op(random));
      scene.groups[key] = ops;
      kept.begin_retained_group(key);
      for (const Op& op : ops) apply(kept, op, true);
      kept.end_retained_group();
    }
    // Loose calls (an overlay laying itself out): some added, all dropped
    // now and then.
    if (random() % 6 == 0) {
      kept.drop_loose_retained();
      scene.loose.clear();
    }
    if (random() % 3 == 0) {
      scene.loose.push_back(random_op(random));
      apply(kept, scene.loose.back(), true);
    }
    // Pane pictures: changed now and then, put again in full frames.
    if (frame % 5 == 0) scene.panes[10 + 70 * static_cast<int>(random() % 2)] = random() % 200;
    for (const auto& [x, level] : scene.panes)
      if (full || frame % 5 == 0) put_pane(kept, x, level);
    // Immediate list: drawn again from scratch after a refresh, one item
    // moved or one added or removed.
    if (scene.immediate.empty() || random() % 4 == 0)
      scene.immediate.push_back(random_op(random));
    else if (random() % 3 == 0)
      scene.immediate.pop_back();
    else
      scene.immediate[random() % scene.immediate.size()] = random_op(random);
    kept.refresh();
    for (const Op& op : scene.immediate) apply(kept, op, false);

    ASSERT_EQ(difference(pixels(kept), fresh_picture(scene)), "");
  }
  // The shapes painted again were painted through their kept masks.
  EXPECT_GT(kept.kept_mask_bytes(), 0u);
}

// A window change under many kept shapes of every width and style, some
// clipped, some reaching past the surface: each new picture under them is
// what a fresh surface draws.
TEST(Cairo_frames, KeptShapesOverANewPaneAreTheShapesDrawnAgain) {
  std::mt19937 random(5);
  Cairo_display kept(side, side);
  Scene scene;
  for (std::uint64_t key = 0; key < 60; ++key) {
    Op op = random_op(random);
    op.kind = static_cast<int>(random() % 4);  // geometry only
    op.width = 1 + static_cast<int>(random() % 4);
    scene.groups[key] = {op};
    kept.begin_retained_group(key);
    apply(kept, op, true);
    kept.end_retained_group();
  }
  for (int level = 0; level < 200; level += 50) {
    SCOPED_TRACE("level " + std::to_string(level));
    scene.panes[10] = static_cast<std::uint8_t>(level);
    put_pane(kept, 10, static_cast<std::uint8_t>(level));
    ASSERT_EQ(difference(pixels(kept), fresh_picture(scene)), "");
  }
  EXPECT_GT(kept.kept_mask_bytes(), 0u);
}

TEST(Cairo_frames, RetainedCallsOutsideGroupsComeLastAndGoWhenDropped) {
  Cairo_display kept(side, side);
  Scene scene;
  Op group_op;
  group_op.kind = 1;
  group_op.x = 30;
  group_op.y = 30;
  group_op.w = 50;
  group_op.h = 50;
  group_op.filled = 1;
  group_op.color = "#ff0000";
  scene.groups[1] = {group_op};
  kept.begin_retained_group(1);
  apply(kept, group_op, true);
  kept.end_retained_group();
  Op loose = group_op;
  loose.x = 50;
  loose.color = "#0000ff";
  apply(kept, loose, true);  // over the group's rectangle
  scene.groups[2] = {loose};
  ASSERT_EQ(difference(pixels(kept), fresh_picture(scene)), "");
  EXPECT_EQ(kept.retained_count(), 2u);
  kept.drop_loose_retained();
  scene.groups.erase(2);
  EXPECT_EQ(difference(pixels(kept), fresh_picture(scene)), "");
  EXPECT_EQ(kept.retained_count(), 1u);
}

}  // namespace

namespace {

// Panes may be put anywhere in the int range: their rectangles to raster
// again saturate instead of overflowing.
TEST(Cairo_frames, PanesAtTheEndOfTheIntRangeAreKeptWithoutOverflow) {
  Cairo_display kept(side, side);
  constexpr int far = std::numeric_limits<int>::max() - 9;
  put_pane(kept, 10, 90);
  kept.put_pane_image(far, far, 20, 20, std::vector<std::uint8_t>(400, 200));
  Scene scene;
  scene.panes[10] = 90;
  EXPECT_EQ(difference(pixels(kept), fresh_picture(scene)), "");
  kept.begin_frame();  // the far pane goes with the next frame
  put_pane(kept, 10, 90);
  EXPECT_EQ(difference(pixels(kept), fresh_picture(scene)), "");
}

}  // namespace
