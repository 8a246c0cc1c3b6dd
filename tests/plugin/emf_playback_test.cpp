// Playback of recorded pictures on the Cairo surface: the frame covers the
// destination exactly, pens have the widths the platform draws, stored
// pictures played into a recording land where they were played, and what
// cannot be played is left out with a warning.
#include "viewer/emf_playback.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "plugin/metafile_dc.h"
#include "plugin/setup_device_context.h"
#include "tests/support/log_capture.h"
#include "viewer/cairo_display.h"

namespace {

constexpr COLORREF red = make_colorref(255, 0, 0);

// A recording for the window rectangle (left, top) .. (right, bottom),
// inclusive, whose world transform is `world`.
HDC record_for(long left, long top, long right, long bottom, const XFORM& world) {
  const RECT frame = frame_of_pixels(reference_dc(), left, top, right, bottom);
  HDC dc = create_enh_metafile(reference_dc(), &frame);
  dc->SetWorldTransform(world);
  return dc;
}

XFORM scale_then_shift(float s, float dx, float dy) {
  XFORM x;
  x.eM11 = s;
  x.eM22 = s;
  x.eDx = dx;
  x.eDy = dy;
  return x;
}

class Surface {
 public:
  Surface() : display_(width, height) {}
  // Plays the picture onto the surface with its frame on the rectangle.
  void play(HDC dc, const RECT& dest) {
    Enh_metafile_ptr picture(close_enh_metafile(dc));
    ASSERT_NE(picture, nullptr);
    display_.set_clip_rect(QK_Rectangle(static_cast<int>(dest.left), static_cast<int>(dest.top),
                                        static_cast<int>(dest.right),
                                        static_cast<int>(dest.bottom)));
    display_.add_enh_metafile(picture.get(), &dest);
    display_.reset_clip();
    surface_ = display_.render();
  }
  bool is_red(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const auto pixel = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
    return (pixel & 0xffffff) == 0xff0000;
  }
  // Red pixels of column x between rows y0 and y1.
  int red_in_column(int x, int y0, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y) n += is_red(x, y) ? 1 : 0;
    return n;
  }
  static constexpr int width = 240;
  static constexpr int height = 200;

 private:
  Cairo_display display_;
  cairo_surface_t* surface_ = nullptr;
};

TEST(Emf_playback, TheFrameCoversTheDestinationPixelForPixel) {
  // A viewport at (21, 33), 150 x 120: frames of odd origins do not convert
  // to whole reference pixels, the player's own placement would be off.
  HDC dc = record_for(21, 33, 170, 152, XFORM{});
  dc->SelectPen(red, 0, Device_context::ps_solid);
  dc->MoveTo(30, 50);
  dc->LineTo(91, 50);
  Surface surface;
  surface.play(dc, {21, 33, 170, 152});
  EXPECT_FALSE(surface.is_red(29, 50));
  for (int x = 30; x <= 90; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(surface.red_in_column(x, 45, 55), 1);
    EXPECT_TRUE(surface.is_red(x, 50));
  }
  EXPECT_FALSE(surface.is_red(92, 50));
}

TEST(Emf_playback, PenWidthsAreThoseThePlatformDraws) {
  struct Case {
    const char* name;
    float zoom;
    int width;
    int device_pixels;
  } cases[] = {
      {"cosmetic at zoom 4", 4.0F, 0, 1}, {"cosmetic at zoom 1/4", 0.25F, 0, 1},
      {"width 1 at zoom 4", 4.0F, 1, 4},  {"width 3 at zoom 2", 2.0F, 3, 6},
      {"width 2 at zoom 1", 1.0F, 2, 2},  {"width 1 at zoom 1/4: still one pixel", 0.25F, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Image point (0, 0) at window (20, 100).
    HDC dc = record_for(0, 0, Surface::width - 1, Surface::height - 1,
                        scale_then_shift(c.zoom, 20.0F, 100.0F));
    dc->SelectPen(red, c.width, Device_context::ps_solid);
    const int length = static_cast<int>(160 / c.zoom);
    dc->MoveTo(0, 0);
    dc->LineTo(length, 0);
    Surface surface;
    surface.play(dc, {0, 0, Surface::width - 1, Surface::height - 1});
    for (const int x : {40, 100, 160}) {
      SCOPED_TRACE(x);
      EXPECT_EQ(surface.red_in_column(x, 80, 120), c.device_pixels);
    }
  }
}

TEST(Emf_playback, APicturePlayedIntoARecordingLandsWhereItWasPlayed) {
  // A stored picture of a 64 x 48 image: a line along image row 10.
  const RECT image_frame = frame_of_pixels(reference_dc(), 0, 0, 64, 48);
  HDC picture_dc = create_enh_metafile(nullptr, &image_frame);
  picture_dc->SelectPen(red, 0, Device_context::ps_solid);
  picture_dc->MoveTo(8, 10);
  picture_dc->LineTo(41, 10);
  Enh_metafile_ptr picture(close_enh_metafile(picture_dc));
  ASSERT_NE(picture, nullptr);

  // Played over the whole image into a view at zoom 2 whose image starts
  // at window (30, 40).
  HDC dc = record_for(0, 0, Surface::width - 1, Surface::height - 1,
                      scale_then_shift(2.0F, 30.0F, 40.0F));
  const RECT image{0, 0, 64, 48};
  ASSERT_EQ(play_enh_metafile(dc, picture.get(), &image), 1);
  Surface surface;
  surface.play(dc, {0, 0, Surface::width - 1, Surface::height - 1});
  EXPECT_TRUE(surface.is_red(30 + 2 * 8, 40 + 2 * 10));
  EXPECT_TRUE(surface.is_red(30 + 2 * 40, 40 + 2 * 10));
  EXPECT_FALSE(surface.is_red(30 + 2 * 8 - 2, 40 + 2 * 10));
  EXPECT_EQ(surface.red_in_column(30 + 2 * 20, 40, 100), 1);
}

TEST(Emf_playback, APictureBeyondTheRasterizerLeavesTheRestOfTheSurfaceDrawn) {
  // A world transform far beyond what the rasterizer can hold.
  const RECT frame = frame_of_pixels(reference_dc(), 0, 0, Surface::width - 1, Surface::height - 1);
  HDC dc = create_enh_metafile(reference_dc(), &frame);
  XFORM extreme;
  extreme.eM11 = -1.7e38F;
  extreme.eM12 = 1.5F;
  extreme.eM21 = -1.5F;
  extreme.eM22 = 0.0F;
  extreme.eDx = 60.0F;
  extreme.eDy = 2.0F;
  dc->SetWorldTransform(extreme);
  dc->SelectPen(red, 3, Device_context::ps_dash);
  dc->Rectangle(2, 2, 20, 15);
  dc->Ellipse(5, 5, 25, 25);
  const Enh_metafile_ptr picture(close_enh_metafile(dc));
  ASSERT_NE(picture, nullptr);
  Cairo_display display(Surface::width, Surface::height);
  const RECT all{0, 0, Surface::width - 1, Surface::height - 1};
  display.add_enh_metafile(picture.get(), &all);
  display.set_color("#ff0000");
  display.add_line(QK_Line(10, 150, 200, 150));
  cairo_surface_t* surface = display.render();
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(data + 150 * stride)[100] & 0xffffff, 0xff0000u)
      << "the item after the picture";
}

TEST(Emf_playback, WhatCannotBePlayedIsLeftOutWithAWarning) {
  Log_capture log;
  Enh_metafile damaged;
  damaged.bits = {1, 0, 0, 0, 8, 0, 0, 0};
  EXPECT_EQ(Emf_playback::make(&damaged, {0, 0, 10, 10}), nullptr);
  ASSERT_FALSE(log.texts().empty());
  EXPECT_NE(log.texts().back().find("WARNING - The picture cannot be played"), std::string::npos)
      << log.texts().back();
}

}  // namespace
