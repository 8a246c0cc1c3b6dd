// The Cairo surface, checked on the PNG it writes: geometry lands on the
// pixels the device coordinates name, clip-relative coordinates, layers,
// line styles, text boxes that match get_string_extent, XPM pictures.
#include "viewer/cairo_display.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>

#include "tests/support/log_capture.h"
#include "tests/viewer/viewer_test_support.h"
#include "viewer/text_encoding.h"

namespace {

// Draws on a 120 by 100 Cairo_display, writes the result as a PNG into a temporary folder and
// examines the pixels read back. Colours are compared as red, green and blue in one number, and
// black counts as untouched ground, so ink_of can box in whatever a region contains. The fixture's
// written() ties the two halves together, and begin_frame separates drawings that share one
// display. The later tests turn to picture files that must be refused, to text conversion and
// fonts, and to coordinates far outside the view.
constexpr std::uint32_t black = 0x000000;
constexpr std::uint32_t red = 0xff0000;
constexpr std::uint32_t green = 0x00ff00;
constexpr std::uint32_t blue = 0x0000ff;

// A PNG read back from disk.
class Png {
 public:
  // On failure Cairo returns a surface in an error state and not a null pointer, so ok() can ask
  // for its status and the destructor can destroy it either way.
  explicit Png(const std::string& path)
      : surface_m(cairo_image_surface_create_from_png(path.c_str())) {}
  // Two copies would destroy the same surface twice.
  Png(const Png&) = delete;
  Png& operator=(const Png&) = delete;
  ~Png() { cairo_surface_destroy(surface_m); }
  bool ok() const { return cairo_surface_status(surface_m) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_m); }
  int height() const { return cairo_image_surface_get_height(surface_m); }
  // There is no bounds check, so callers must stay inside width() and height(). The stride is in
  // bytes, hence the row offset before the cast; Cairo keeps such a pixel in one 32-bit word, and
  // the mask drops its top byte, which is alpha or unused.
  std::uint32_t at(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface_m);
    const int stride = cairo_image_surface_get_stride(surface_m);
    return reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xffffffu;
  }

 private:
  cairo_surface_t* surface_m;
};

// Bounding box of the pixels that are not black.
struct Ink {
  // The start values lie beyond any real pixel, so the first one found replaces all four. If none
  // is found, right stays -1, which is what empty() looks at.
  int left = 1 << 30;
  int top = 1 << 30;
  int right = -1;  // inclusive
  int bottom = -1;
  bool empty() const { return right < 0; }
};

Ink ink_of(const Png& png, int x0, int y0, int x1, int y1) {
  Ink ink;
  // The bounds are inclusive and are cut to the picture, so a caller may name a region that
  // reaches past its edge.
  for (int y = std::max(y0, 0); y <= std::min(y1, png.height() - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, png.width() - 1); ++x)
      if (png.at(x, y) != black) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

class Cairo_surface : public ::testing::Test {
 protected:
  Cairo_surface() : display_(120, 100) {}
  std::unique_ptr<Png> written() {
    std::string error;
    // Each call writes over the same file. A Png loaded earlier is not affected, because Cairo has
    // read its pixels into memory.
    const std::string path = dir_.file("out.png");
    EXPECT_TRUE(display_.write_png(path, error)) << error;
    auto png = std::make_unique<Png>(path);
    EXPECT_TRUE(png->ok());
    return png;
  }
  // The y given here is the baseline, not the top of the text.
  QK_String text(int x, int y, const std::string& s, int size = 16) {
    QK_String t({x, y}, s);
    t.font_m.size_m = size;
    return t;
  }
  Temp_dir dir_;
  Cairo_display display_;
};

TEST_F(Cairo_surface, LineRectangleAndTextLandOnTheirDevicePixels) {
  display_.set_color("#ff0000");
  display_.add_line(QK_Line(10, 10, 30, 10));
  display_.set_color("#00ff00");
  display_.add_rectangle(QK_Rectangle(49, 29, 40, 20), 1);  // corners in either order
  display_.set_color("#0000ff");
  const QK_String label = text(10, 70, "Hg 12.5");
  display_.add_string(label, 0);
  int ascent = 0;
  int descent = 0;
  int width = 0;
  display_.get_string_extent(label, ascent, descent, width);

  const auto png = written();
  EXPECT_EQ(png->width(), 120);
  // Both end points are inked: x from 10 to 30 makes 21 pixels, in a single row.
  for (int x = 10; x <= 30; ++x) EXPECT_EQ(png->at(x, 10), red) << x;
  EXPECT_EQ(png->at(9, 10), black);
  EXPECT_EQ(png->at(31, 10), black);
  EXPECT_EQ(png->at(20, 9), black);
  EXPECT_EQ(png->at(20, 11), black);

  const Ink rect = ink_of(*png, 35, 15, 55, 35);
  // The corner pixels belong to the rectangle, so 40 to 49 makes ten columns.
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.right, 49);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.bottom, 29);
  EXPECT_EQ(png->at(45, 25), green);

  const Ink ink = ink_of(*png, 0, 40, 119, 99);
  // Must stop the test on failure: an empty box has left and top at 1 << 30, and at() below would
  // read far outside the picture.
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.left, 10);
  EXPECT_LT(ink.right, 10 + width);
  EXPECT_GE(ink.top, 70 - ascent);
  EXPECT_LT(ink.bottom, 70 + descent);
  EXPECT_GT(ink.bottom, 70);  // the descender of "g" goes below the baseline
  // The mask keeps red and green, which have to be zero; blue may have any strength because glyph
  // edges are blended.
  EXPECT_EQ(png->at(ink.left, ink.top) & 0xffff00u, 0u);  // only blue is drawn
}

TEST_F(Cairo_surface, TextExtentIsTheBoxTheTextIsDrawnIn) {
  struct Case {
    const char* text;
    int mode;
    int x;
  };
  const Case cases[] = {{"WWWW", 0, 5},
                        {"ij", 0, 5},
                        {"30.0\xB0 (150.0\xB0)", 0, 5},
                        {"12.5 mm\xB2", 1, 60},
                        {"Right end", 2, 115}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Without a new frame the text of the case before would still be there and widen the ink box.
    display_.begin_frame();
    display_.set_color("#ffffff");
    const QK_String t = text(c.x, 50, c.text, 14);
    display_.add_string(t, c.mode);
    int ascent = 0;
    int descent = 0;
    int width = 0;
    display_.get_string_extent(t, ascent, descent, width);
    EXPECT_GT(ascent, 0);
    EXPECT_GT(descent, 0);
    EXPECT_GT(width, 0);
    // Mode 0 starts the text at x, mode 1 centres it on x and mode 2 ends it there, so "Right end"
    // spans from 115 - width to 115.
    const int left = c.mode == 0 ? c.x : c.mode == 1 ? c.x - width / 2 : c.x - width;
    // The box has to fit the 120 pixel picture. Ink cut off at its edge would make the comparisons
    // below meaningless.
    ASSERT_GE(left, 0);
    ASSERT_LE(left + width, 120);
    const auto png = written();
    const Ink ink = ink_of(*png, 0, 0, 119, 99);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.left, left);
    // One pixel past the box is allowed on the right, as glyph edges can spill over.
    EXPECT_LE(ink.right, left + width);
    EXPECT_GE(ink.right, left + width - 4);  // the advance ends at the last glyph
    EXPECT_GE(ink.top, 50 - ascent);
    EXPECT_LT(ink.bottom, 50 + descent);
  }
}

TEST_F(Cairo_surface, LineFeedsStackLinesOneLineHeightApart) {
  // Measurement labels carry several lines in one text.
  display_.begin_frame();
  display_.set_color("#ffffff");
  const QK_String block = text(5, 30, "ab\nWWWW", 14);
  display_.add_string(block, 0);
  int ascent = 0;
  int descent = 0;
  int width = 0;
  display_.get_string_extent(block, ascent, descent, width);
  int widest = 0;
  int unused = 0;
  display_.get_string_extent(text(5, 30, "WWWW", 14), unused, unused, widest);
  // The width of a block is that of its widest line, not the sum of its lines.
  EXPECT_EQ(width, widest);
  // Ascent and descent describe one line even for a text of several, so their sum is the distance
  // between baselines.
  const int second_baseline = 30 + ascent + descent;
  const auto png = written();
  // Nothing is drawn beyond the first line's box on the first band, and the
  // second line's ink reaches past the first line's short width.
  const Ink first = ink_of(*png, 0, 30 - ascent, 119, 30 + descent - 1);
  // The first band ends at row 30 + descent - 1 and this one starts at 30 + descent + 1. The row
  // between them is in neither, so a blended edge there cannot be taken for the wrong line.
  const Ink second = ink_of(*png, 0, second_baseline - ascent + 1, 119, second_baseline + descent);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_GT(second.right, first.right);
  EXPECT_GE(second.right, 5 + widest - 4);
}

TEST_F(Cairo_surface, ClipRectangleCutsAndShiftsLaterCoordinates) {
  display_.set_color("#ff0000");
  // The clip covers columns 50 to 79 and rows 40 to 69. Until reset_clip, the point (0, 0) means
  // pixel (50, 40).
  display_.set_clip_rect(QK_Rectangle(79, 69, 50, 40));
  display_.add_rectangle(QK_Rectangle(0, 0, 4, 4), 1);  // at the clip's corner
  display_.add_line(QK_Line(0, 10, 200, 10));           // cut at the clip's right side
  display_.reset_clip();
  display_.set_color("#00ff00");
  display_.add_rectangle(QK_Rectangle(0, 0, 1, 1), 1);  // absolute again
  const auto png = written();
  // The region stops at row 48 to keep out the red line, which lies at 40 + 10 = row 50.
  const Ink square = ink_of(*png, 45, 35, 60, 48);
  EXPECT_EQ(square.left, 50);
  EXPECT_EQ(square.top, 40);
  EXPECT_EQ(square.right, 54);
  EXPECT_EQ(square.bottom, 44);
  // The line asks for 200 pixels from column 50, but the clip ends it at column 79.
  EXPECT_EQ(png->at(79, 50), red);
  EXPECT_EQ(png->at(80, 50), black);
  EXPECT_EQ(png->at(49, 50), black);
  EXPECT_EQ(png->at(0, 0), green);
}

TEST_F(Cairo_surface, ImmediateItemsLieOnTopUntilRefresh) {
  // One byte a pixel: the 128 comes back as 0x80 in all three channels.
  std::vector<std::uint8_t> grey(30 * 20, 128);
  display_.put_pane_image(10, 10, 30, 20, grey);
  display_.set_color("#ff0000");
  display_.add_rectangle(QK_Rectangle(60, 60, 70, 70), 1);
  display_.set_color("#0000ff");
  // Items from the add_ calls belong to the frame, while this draw_ call lies over it until
  // refresh drops it.
  display_.draw_rectangle(QK_Rectangle(65, 65, 75, 75), 1);
  {
    const auto png = written();
    EXPECT_EQ(png->at(20, 20), 0x808080u);  // the pane picture underneath
    EXPECT_EQ(png->at(62, 62), red);
    EXPECT_EQ(png->at(67, 67), blue);
  }
  display_.refresh();
  EXPECT_EQ(display_.immediate_count(), 0u);
  const auto png = written();
  // Pixel 67 lies in both rectangles, so the red one shows again once the blue is gone. Pixel 73
  // was covered by the blue one alone and goes back to black.
  EXPECT_EQ(png->at(67, 67), red);
  EXPECT_EQ(png->at(73, 73), black);
  display_.begin_frame();
  // A new frame drops the added items as well, which refresh above left in place.
  EXPECT_EQ(display_.retained_count(), 0u);
}

TEST_F(Cairo_surface, OutlinesWidthsAndBrokenStyles) {
  display_.set_color("#ffffff");
  display_.add_rectangle(QK_Rectangle(10, 10, 20, 20), 0);
  display_.set_line_width(2);
  display_.add_line(QK_Line(10, 40, 50, 40));
  display_.set_line_width(1);
  display_.set_line_style(1);
  display_.add_line(QK_Line(10, 60, 100, 60));
  display_.set_line_style(2);
  display_.add_line(QK_Line(10, 80, 100, 80));
  display_.set_color("bogus");  // ignored: the colour stays white
  display_.set_line_style(0);
  display_.add_line(QK_Line(110, 0, 110, 5));
  const auto png = written();
  EXPECT_EQ(png->at(10, 15), 0xffffffu);
  EXPECT_EQ(png->at(20, 15), 0xffffffu);
  EXPECT_EQ(png->at(15, 15), black);  // not filled
  // An even width cannot be centred on row 40, so the extra row lies above it: rows 39 and 40, not
  // 41.
  EXPECT_NE(png->at(30, 39), black);  // two pixels thick
  EXPECT_NE(png->at(30, 40), black);
  EXPECT_EQ(png->at(30, 41), black);
  // Counts how often a row changes between black and ink. A solid line gives 0 and each full dash
  // gives two, so 10 changes mean about five dashes. The loop starts at 11 because it looks back
  // one pixel.
  auto runs = [&](int y) {
    int changes = 0;
    for (int x = 11; x < 100; ++x)
      changes += (png->at(x, y) != black) != (png->at(x - 1, y) != black);
    return changes;
  };
  EXPECT_GE(runs(60), 10);  // dashes
  EXPECT_GE(runs(80), 20);  // dots: shorter pieces
  // This line was drawn after the unknown colour name, so white shows that the name did not
  // replace the colour.
  EXPECT_EQ(png->at(110, 3), 0xffffffu);
}

TEST_F(Cairo_surface, EllipsesAndArcsStayInsideTheirBox) {
  display_.set_color("#ffffff");
  display_.add_ellipse(QK_Ellipse({30, 30}, 10, 5), 1);
  QK_Arc arc;
  // Only the centre and the radius are set here; the width of 24 checked below relies on the
  // default angles letting the arc span its full diameter.
  arc.center_m = {80, 50};
  arc.radius_m = 12;
  display_.add_arc(arc, 0);
  const auto png = written();
  const Ink e = ink_of(*png, 0, 0, 55, 45);
  // Centre 30 with radii 10 and 5 gives 20 to 40 across and 25 to 35 down. The pixel of play
  // allows for blended edges.
  EXPECT_NEAR(e.left, 20, 1);
  EXPECT_NEAR(e.right, 40, 1);
  EXPECT_NEAR(e.top, 25, 1);
  EXPECT_NEAR(e.bottom, 35, 1);
  EXPECT_EQ(png->at(80, 50), black);  // an outline only
  const Ink a = ink_of(*png, 60, 30, 110, 70);
  EXPECT_NEAR(a.right - a.left, 24, 1);
}

TEST_F(Cairo_surface, XpmPicturesAreMeasuredAndDrawnWithTheirTransparency) {
  const std::string file = dir_.file("icon.xpm");
  // The first string holds width, height, number of colours and characters per pixel, so this is a
  // 3 by 2 picture with three one-letter colours. The temporary stream closes at the end of the
  // statement, so the file is complete before it is measured.
  std::ofstream(file) << "/* XPM */\nstatic char* icon[] = {\n\"3 2 3 1\",\n\"r c #ff0000\",\n"
                         "\". c None\",\n\"b c blue\",\n\"r.b\",\n\"bbr\"};\n";
  int w = 0;
  int h = 0;
  EXPECT_EQ(display_.get_bitmap_size(file, w, h), 1);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(display_.get_bitmap_size(dir_.file("missing.xpm"), w, h), 0);
  std::vector<std::uint8_t> grey(10 * 10, 64);
  display_.put_pane_image(0, 0, 10, 10, grey);
  display_.add_bitmap(file, QK_Rectangle(5, 5, 8, 7));
  // A file that cannot be read is skipped without disturbing the picture: pixel (0, 0) keeps its
  // grey below.
  display_.add_bitmap(dir_.file("missing.xpm"), QK_Rectangle(0, 0, 3, 3));  // nothing drawn
  const auto png = written();
  EXPECT_EQ(png->at(5, 5), red);
  EXPECT_EQ(png->at(6, 5), 0x404040u);  // "None" shows what is below
  EXPECT_EQ(png->at(7, 5), blue);
  // Picture pixels land one to one from the corner (5, 5), so the last letter of the second row,
  // "r", is at (7, 6).
  EXPECT_EQ(png->at(7, 6), red);
  EXPECT_EQ(png->at(0, 0), 0x404040u);
}

TEST_F(Cairo_surface, XpmFilesBeyondTheLimitsAreRefusedBeforeReading) {
  const std::string huge = dir_.file("huge.xpm");
  // 60000 by 60000 is 3.6 billion pixels, more than a 32-bit int holds, so a size check that
  // multiplied in int would overflow.
  std::ofstream(huge)
      << "/* XPM */\nstatic char* icon[] = {\n\"60000 60000 1 1\",\n\"r c #ff0000\"};\n";
  const std::string garbage = dir_.file("garbage.xpm");
  std::ofstream(garbage) << "not a picture";
  // A small values line in a comment must not hide the real, huge one.
  const std::string hidden = dir_.file("hidden.xpm");
  std::ofstream(hidden) << "/* XPM */\nstatic char *x[] = {\n/* \"1 1 1 1\" */\n"
                           "\"30000 30000 1 1\",\n\"a c red\",\n\"a\"\n};\n";
  // Comments before the values line are fine.
  const std::string commented = dir_.file("commented.xpm");
  std::ofstream(commented) << "/* XPM */\n/* { \"9 9 1 1\" */ static char *x[] = {\n"
                              "/* size */ \"2 1 1 1\",\n\"a c #00ff00\",\n\"aa\"};\n";
  // An unterminated first comment swallows the '{': no values line at all.
  const std::string unterminated = dir_.file("unterminated.xpm");
  static const char unterminated_bytes[] =
      "\x2f\x2a\x20\x58\x50\x4d\x20\x2a\x73\xff\x03\xaf\x0a\x22\x36\x36\x20\x36\x20\x36\x32\x36\x36"
      "\x32\x36\x36\x36\x20\x33\x20\x31\x2c\x0a\xd9\x2f\x0a\x73\x74\x61\x74\x69\x63\x20\x63\x68\x61"
      "\x72\x20\x2a\x69\x63\x6f\x6e\x5b\x5d\x20\x3d\x20\x7b\x0a\x2f\x2a\x20\x68\x77\x74\x64\x69\x20"
      "\x68\x65\x69\x67\x68\x74\x20\x63\x6f\x6c\x6f\x72\x73\x20\x63\x68\x61\x72\x73\x20\x2a\x2f\x0a"
      "\x22\x33\x20\x33\x20\x33\x20\x31\x22\x2c\x0a\x22\x20\x20\x63\x20\x4e\x6f\x6e\x65\x22\x2c\x0a"
      "\x22\x2e\x20\x63\x20\x23\x66\x66\x3b\x30\x8c\x30\x22\x2c\x0a\x22\x58\x20\x63\x20\x77\x68\x69"
      "\x74\x65\x22\x2c\x0a\x22\x20\x2e\x58\x20\x22\x2c\x0a\x22\x2e\x58\x58\x2e\x22\x2c\x0a\x22\x20"
      "\x2e\x2e\x20\x22\x0a\x7d\x3b\x0a";
  // The explicit length drops only the null that ends the literal, and binary mode keeps the line
  // feeds from being translated.
  std::ofstream(unterminated, std::ios::binary)
      .write(unterminated_bytes, sizeof unterminated_bytes - 1);
  // A damaged header comment makes the reader take an older format.
  const std::string other_format = dir_.file("other_format.xpm");
  static const char other_format_bytes[] =
      "\x2f\x2a\x20\x58\x50\x4d\x20\x2a\x73\xff\x03\xaf\x0a\x22\x36\x36\x20\x36\x20\x36\x32\x36\x36"
      "\x32\x36\x36\x36\x20\x33\x20\x31\x2c\x0a\xd9\x2f\x0a\x73\x74\x61\x74\x69\x63\x20\x63\x68\x61"
      "\x72\x20\x2a\x69\x63\x6f\x6e\x5b\x5d\x20\x3d\x20\x7b\x0a\x2f\x2a\x20\x68\x77\x74\x64\x69\x20"
      "\x68\x65\x69\x67\x68\x91\x61\x23\x66\x6f\x6f\x6c\x73\x20\x63\x68\x61\x72\x73\x20\x2a\x2f\x0a"
      "\x22\x33\x20\x33\x20\x33\x20\x31\x22\x2c\x0a\x22\x20\x20\x63\x20\x4e\x6f\x6e\x65\x22\x2c\x69"
      "\x63\x20\x20\x3d\x7b\x0a\x22\x31\x20\x32\x20\x34\x20\x32\x22\x2c\x0a\x22\x61\x61\x20\x63\x20"
      "\x23\x30\x20\x01\x32\x22\x2c\x0a\x22\x61\x61\x20\x63\x20\x23\x30\x20\x58\x50\x4d\x20\xf7\x30"
      "\x22\x2c\x0a\x22\x62\x62\x20\x67\x34\x20\x23\x46\x56\x46\x46\x00\x00\x00\x00\x00\x00\x00\x0a"
      "\x22\x2e\x20\x63\x20\x23\x66\x66\x3b\x30\x8c\x30\x22\x2c\x0a\x22\x58\x20\x63\x20\x77\x68\x69"
      "\x74\x65\x22\x2c\x0a\x22\x20\x2e\x58\x20\x22\x2c\x0a\x22\x2e\x58\x58\x2e\x22\x2c\x0a\x22\x20"
      "\x2e\x2e\x20\x22\x0a\x7d\x3b\x0a";
  // This array has zero bytes inside, so streaming it as a C string would cut the file short. The
  // length must come from sizeof.
  std::ofstream(other_format, std::ios::binary)
      .write(other_format_bytes, sizeof other_format_bytes - 1);
  // The reader takes the first string outside comments, even before the '{'.
  const std::string before_brace = dir_.file("before_brace.xpm");
  std::ofstream(before_brace) << "/* XPM */icon[] = /* \"0 1 1 1\" */\n\"30000 30000 1 1\",\n"
                                 "\"a c red\"{\n\"4 3 1 1\",\n};\n";
  // Text straight after the header comment: the reader skips the small
  // values line there and takes the huge one.
  const std::string after_header = dir_.file("after_header.xpm");
  std::ofstream(after_header) << "/* XPM */* \"1 1 1 1\" */\n\"30000 30000 1 1\",\n\"a c red\",\n"
                                 "\"a\"\n 1 1\",\n\"a c red\",\n\"a\"\n;\n";
  // Starting at 1 lets the check for 0 in the loop show that a refusal clears the width.
  int w = 1;
  int h = 1;
  // Each is refused by the size check, before the reader could allocate.
  for (const std::string& file :
       {after_header, before_brace, unterminated, other_format, huge, garbage, hidden}) {
    // A new capture for each file makes the count of exactly one message hold for that file alone.
    Log_capture log;
    EXPECT_EQ(display_.get_bitmap_size(file, w, h), 0) << file;
    EXPECT_EQ(w, 0);
    ASSERT_EQ(log.texts().size(), 1U) << file;
    EXPECT_NE(log.texts()[0].find("refused"), std::string::npos) << log.texts()[0];
  }
  // The comment in this file contains a brace and a 9 by 9 values line. The answer 2 by 1 shows
  // that both were passed over, so the check does not refuse or misread ordinary commented files.
  EXPECT_EQ(display_.get_bitmap_size(commented, w, h), 1);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 1);
}

TEST(Text_encoding, Windows1252BytesBecomeUtf8) {
  EXPECT_EQ(windows1252_to_utf8("30.0\xB0"), "30.0\xC2\xB0");
  EXPECT_EQ(windows1252_to_utf8("mm\xB2"), "mm\xC2\xB2");
  // Byte 80 is the euro sign in Windows-1252 and takes three bytes in UTF-8. Byte 81 has no
  // character there and becomes the replacement character U+FFFD.
  EXPECT_EQ(windows1252_to_utf8("\x80\x81"), "\xE2\x82\xAC\xEF\xBF\xBD");
  EXPECT_EQ(windows1252_to_utf8("plain"), "plain");
}

TEST(Font_cache, HelveticaIsTheInstalledSansFont) {
  EXPECT_EQ(Font_cache::family_for_s("helvetica"), "DejaVu Sans");
  EXPECT_EQ(Font_cache::family_for_s("Arial"), "DejaVu Sans");
  // A family other than the two sans names keeps its own name.
  EXPECT_EQ(Font_cache::family_for_s("DejaVu Serif"), "DejaVu Serif");
  // A size of 0 stands for the default of 12, and a size that is too large is cut to max_size.
  EXPECT_EQ(Font_cache::effective_size_s(0), 12);
  EXPECT_EQ(Font_cache::effective_size_s(100000), Font_cache::max_size);
}

}  // namespace

namespace {

// Stored records and scripts can put anything anywhere in the int range: the
// fuzz target of this surface found a text placed near INT_MAX, whose second
// line's baseline overflowed. Each shape far out leaves the view as it was.
TEST_F(Cairo_surface, ShapesAtTheEndsOfTheIntRangeDrawNothingAndDoNotOverflow) {
  constexpr int far = std::numeric_limits<int>::max();
  // The lowest int, not a point close to the view.
  constexpr int near = std::numeric_limits<int>::min();
  QK_String text(QK_Point(far - 3, far - 3), "two\nlines");
  text.font_m.size_m = 20;
  display_.set_color("#ffffff");
  // The baseline is 3 short of the largest int, so adding a line height for the second line at
  // size 20 goes past it.
  display_.add_string(text, 2);
  // From the lowest to the highest int is 2^32 - 1, a width that does not fit an int. The
  // outline's sides lie at the far ends and its rows far above the view, so no pixel may show.
  display_.add_rectangle(QK_Rectangle(near, near, far, near + 1), 0);
  display_.add_rectangle(QK_Rectangle(far, far, near, far - 1), 1);
  display_.set_clip_rect(QK_Rectangle(near, near, far, far));
  // Counted from the clip's corner at the lowest int, the highest int comes to -1, just outside
  // the view, so a clip this wide must still shift the line correctly.
  display_.add_line(QK_Line(far, far, far - 1, far));
  display_.reset_clip();
  const std::string icon = dir_.file("far.xpm");
  // A valid one-pixel picture, so it is the position that has to keep it out of the view and not a
  // failed read.
  std::ofstream(icon)
      << "/* XPM */\nstatic char* far[] = {\n\"1 1 1 1\",\n\"r c #ff0000\",\n\"r\"};\n";
  display_.add_bitmap(icon, QK_Rectangle(near, far - 10, far, far));
  const auto png = written();
  const Ink ink = ink_of(*png, 0, 0, png->width() - 1, png->height() - 1);
  EXPECT_TRUE(ink.empty()) << ink.left << "," << ink.top << " " << ink.right << "," << ink.bottom;
}

}  // namespace

namespace {

// A dashed line from sixteen million pixels away shows the very dashes of
// the same line started at 0 (both start a dash period apart), where Cairo
// alone would wrap the far end around.
TEST_F(Cairo_surface, AFarLineIsCutWithoutChangingItsDashes) {
  std::vector<std::uint32_t> rows[2];
  // Cairo keeps coordinates in 24.8 fixed point, which ends at about 8.4 million, so a start of
  // -16000000 cannot be handed to it as it is.
  for (const int start : {0, -16000000}) {
    display_.begin_frame();
    display_.set_color("#ffffff");
    display_.set_line_style(1);
    display_.add_line(QK_Line(start, 50, 100, 50));
    const auto png = written();
    std::vector<std::uint32_t>& row = rows[start == 0 ? 0 : 1];
    // Eleven rows around the line are compared, so a shift up or down or a different thickness
    // would show as well as moved dashes.
    for (int y = 45; y <= 55; ++y)
      for (int x = 0; x < png->width(); ++x) row.push_back(png->at(x, y));
  }
  EXPECT_EQ(rows[0], rows[1]);
}

}  // namespace
