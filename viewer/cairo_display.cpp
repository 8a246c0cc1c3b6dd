/*
 * Records drawing calls as items of a pen and a shape, and paints such items with Cairo. The set_*
 * methods change only the current pen, while draw_* and add_* wrap their arguments in a shape for
 * add(), so colour, width, style and clip must be set before the call they are meant for. At
 * painting time a Painter enters the item's clip and hands the shape to paint_shape(), unless a
 * kept mask serves instead. shape_box() works out which pixels the same shape can reach, so the
 * two must agree on placement. Text extents and placed glyphs are kept in bounded maps.
 */
#include "viewer/cairo_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "plugin/metafile_dc.h"
#include "viewer/atomic_file.h"
#include "viewer/emf_playback.h"
#include "viewer/png_writer.h"
#include "viewer/text_encoding.h"

namespace {

// Bounds the stroke and with it the margin of shape_box(): at most 64 + 2 pixels.
constexpr int max_line_width = 64;

// Merges several lambdas into one visitor. std::visit then compiles only if each alternative of
// Shape has a lambda that takes it, so a new kind of shape has to be handled in both visits below.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// The corners may come in any order: (10, 5)-(2, 9) becomes (2, 5)-(10, 9). The code below relies
// on ul_m being the smaller corner.
QK_Rectangle normalised(const QK_Rectangle& r) {
  return {std::min(r.ul_m.x_m, r.lr_m.x_m), std::min(r.ul_m.y_m, r.lr_m.y_m),
          std::max(r.ul_m.x_m, r.lr_m.x_m), std::max(r.ul_m.y_m, r.lr_m.y_m)};
}

// Odd widths are centred on pixel centres, even ones on pixel borders, so
// that every covered pixel is covered whole.
double pixel_offset(int width) { return width % 2 != 0 ? 0.5 : 0.0; }

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Radii come from stored records too: any int is taken without overflow.
double radius(int r) { return std::min(std::fabs(static_cast<double>(r)), 1.0e6); }

// to - from without overflow: coordinates come from stored records and
// scripts and may lie anywhere in the int range.
double span(int from, int to) { return static_cast<double>(to) - from; }

}  // namespace

// The surfaces are made from the clamped members, not from the arguments. This works because
// width_m and height_m are declared before the surfaces and so are initialised first.
Cairo_display::Cairo_display(int width, int height)
    : width_m(std::clamp(width, 1, max_surface_side)),
      height_m(std::clamp(height, 1, max_surface_side)),
      surface_m(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_m, height_m)),
      base_m(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_m, height_m)),
      scratch_m(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_m, height_m)) {}

// The surfaces are raw Cairo pointers and are released by hand. The items go afterwards with the
// members; their masks give bytes back to mask_bytes_m, which is declared before them and so
// outlives them.
Cairo_display::~Cairo_display() {
  clear_panes();
  cairo_surface_destroy(scratch_m);
  cairo_surface_destroy(base_m);
  cairo_surface_destroy(surface_m);
}

// Pane_surface has no destructor of its own, so the pictures must be destroyed before the vector
// forgets their pointers.
void Cairo_display::clear_panes() {
  for (const Pane_surface& pane : panes_m) cairo_surface_destroy(pane.picture);
  panes_m.clear();
}

// shown_immediate_m is left alone: it still holds what the last frame drew, for comparison with
// the next one.
void Cairo_display::refresh() { immediate_m.clear(); }

namespace {

// Keys of the extents kept: the font, a mark for what the text is, the text.
std::string extent_key(const QK_Font& font, char kind, const std::string& text) {
  // The zero bytes keep name and size apart: without them a font "A" of size 12 and a font "A1" of
  // size 2 would both begin with "A12".
  std::string key = font.name_m;
  key += '\0';
  key += std::to_string(font.size_m);
  key += '\0';
  key += std::to_string(font.style_m);
  key += kind;
  key += text;
  return key;
}

}  // namespace

// Returns the extent stored under `key`, or calls `compute` and stores its result. `compute` may
// come back into this method, as the block measurement in get_string_extent() does through
// measure(), and may then add entries or clear the map. No iterator or reference into extents_m
// may therefore be held across the call; the result is returned by value.
template <class F>
Text_extent Cairo_display::kept_extent(std::string key, F&& compute) {
  // Bounded: a long session measures many texts once each.
  constexpr std::size_t max_extents = 8192;
  if (const auto it = extents_m.find(key); it != extents_m.end()) return it->second;
  if (extents_m.size() >= max_extents) extents_m.clear();
  const Text_extent extent = compute();
  extents_m.emplace(std::move(key), extent);
  return extent;
}

// The mark 'u' is for UTF-8 lines, 'b' for blocks of stored Windows-1252 bytes. They share one
// map, and the same bytes can be different texts: C3 A9 is one letter in UTF-8 and two characters
// in Windows-1252.
Text_extent Cairo_display::measure(const QK_Font& font, const std::string& utf8) {
  return kept_extent(extent_key(font, 'u', utf8), [&] { return fonts_m.measure(font, utf8); });
}

void Cairo_display::get_size(int& width, int& height) {
  width = width_m;
  height = height_m;
}

// The first argument of add() chooses the list: true for retained items, which outlive refresh(),
// false for immediate ones.
void Cairo_display::draw_line(const QK_Line& line) { add(false, Line_item{line}); }
void Cairo_display::add_line(const QK_Line& line) { add(true, Line_item{line}); }
void Cairo_display::draw_rectangle(const QK_Rectangle& rect, int filled) {
  add(false, Rectangle_item{rect, filled});
}
void Cairo_display::add_rectangle(const QK_Rectangle& rect, int filled) {
  add(true, Rectangle_item{rect, filled});
}
void Cairo_display::draw_ellipse(const QK_Ellipse& ellipse, int filled) {
  add(false, Ellipse_item{ellipse, filled});
}
void Cairo_display::add_ellipse(const QK_Ellipse& ellipse, int filled) {
  add(true, Ellipse_item{ellipse, filled});
}
// The glyphs start out null and are placed by glyphs_of() when the text is first painted.
void Cairo_display::draw_string(const QK_String& text, int mode, int /*option*/) {
  add(false, String_item{text, mode, nullptr});
}
void Cairo_display::add_string(const QK_String& text, int mode, int /*option*/) {
  add(true, String_item{text, mode, nullptr});
}
void Cairo_display::add_arc(const QK_Arc& arc, int mode) { add(true, Arc_item{arc, mode}); }
// Only the name is stored here; the picture is asked of bitmaps_m when the item is bounded or
// painted.
void Cairo_display::add_bitmap(const std::string& file, const QK_Rectangle& dest) {
  add(true, Bitmap_item{file, dest});
}
// The playback copies what it needs: the caller deletes the metafile.
void Cairo_display::draw_enh_metafile(HENHMETAFILE metafile, const RECT* dest) {
  if (dest == nullptr) return;
  // When no playback can be made, nothing is added. The item shares ownership of the playback, so
  // copies of it compare equal by pointer.
  if (auto playback = Emf_playback::make(metafile, *dest)) add(false, Metafile_item{playback});
}
void Cairo_display::add_enh_metafile(HENHMETAFILE metafile, const RECT* dest) {
  if (dest == nullptr) return;
  if (auto playback = Emf_playback::make(metafile, *dest)) add(true, Metafile_item{playback});
}
HDC Cairo_display::get_dc() { return reference_dc(); }

namespace {

// The lines of a text, split at line feeds (a carriage return before one is
// dropped); a text without line feeds is one line.
std::vector<std::string> text_lines(const std::string& text) {
  // Starting with one empty line means the result is never empty: "" gives one empty line, and
  // "a\r\nb\n" gives "a", "b" and "".
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n') {
      if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

}  // namespace

// Returns 1 with the size in pixels, or 0 with both sizes set to 0 when there is no picture.
int Cairo_display::get_bitmap_size(const std::string& file, int& width, int& height) {
  cairo_surface_t* picture = bitmaps_m.get(file);
  width = picture != nullptr ? cairo_image_surface_get_width(picture) : 0;
  height = picture != nullptr ? cairo_image_surface_get_height(picture) : 0;
  return picture != nullptr ? 1 : 0;
}

void Cairo_display::get_string_extent(const QK_String& text, int& ascent, int& descent,
                                      int& width) {
  // A text with line feeds is a block of lines: one line's ascent and
  // descent, the width of the widest line. Kept by the stored bytes, so a
  // layout that measures its lines again converts nothing.
  const Text_extent block = kept_extent(extent_key(text.font_m, 'b', text.text_m), [&] {
    Text_extent e;
    // There is at least one line, so an empty text still gets the ascent and descent of its font.
    // Every line has the same font, so it does not matter that the last one sets them.
    for (const std::string& line : text_lines(windows1252_to_utf8(text.text_m))) {
      const Text_extent extent = measure(text.font_m, line);
      e.ascent = extent.ascent;
      e.descent = extent.descent;
      e.width = std::max(e.width, extent.width);
    }
    return e;
  });
  ascent = block.ascent;
  descent = block.descent;
  width = block.width;
}

const Cairo_display::Glyph_lines& Cairo_display::glyphs_of(cairo_t* cr, const String_item& item) {
  // The item shares ownership of its glyphs with glyphs_m, so clearing that map below does not
  // invalidate them, and the returned reference holds as long as the item keeps its pointer.
  if (item.glyphs) return *item.glyphs;
  // Kept texts hold their own glyphs; this finds those of texts drawn anew
  // each frame (the one being typed, its caret moving), so it stays small.
  constexpr std::size_t max_texts = 512;
  std::string key =
      extent_key(item.text.font_m, static_cast<char>('0' + item.mode), item.text.text_m);
  // Glyphs carry absolute coordinates, so the position belongs to the key. The zero byte keeps it
  // apart from the text: "5" at x 12 and "51" at x 2 would otherwise look alike.
  key += '\0';
  key += std::to_string(item.text.position_m.x_m);
  key += ',';
  key += std::to_string(item.text.position_m.y_m);
  if (const auto it = glyphs_m.find(key); it != glyphs_m.end()) {
    item.glyphs = it->second;
    return *item.glyphs;
  }
  if (glyphs_m.size() >= max_texts) glyphs_m.clear();
  // Each line of a text with line feeds sits one line height (ascent +
  // descent) below the one before; each is placed as cairo_show_text
  // places it from the line's start.
  std::vector<Glyph_line> lines;
  // Borrowed from `cr`, so it is not destroyed here.
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  double y = item.text.position_m.y_m;
  for (const std::string& text : text_lines(windows1252_to_utf8(item.text.text_m))) {
    const Text_extent extent = measure(item.text.font_m, text);
    Glyph_line line;
    line.x = item.text.position_m.x_m;
    // Whole-number division: a width of 7 starts 3 pixels left of the position. shape_box() rounds
    // the same way.
    if (item.mode == 1) line.x -= extent.width / 2;
    if (item.mode == 2) line.x -= extent.width;
    line.baseline = y;
    line.width = extent.width;
    line.ascent = extent.ascent;
    line.descent = extent.descent;
    // With ascent 12 and descent 3, the next baseline lies 15 pixels lower.
    y += static_cast<double>(extent.ascent) + extent.descent;
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // Given a null array, Cairo allocates one, which cairo_glyph_free releases. If placing fails,
    // the line is kept without glyphs: paint_shape() skips it, and the lines below keep their
    // places.
    if (cairo_scaled_font_text_to_glyphs(font, line.x, line.baseline, text.c_str(),
                                         static_cast<int>(text.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS)
      line.glyphs.assign(glyphs, glyphs + count);
    cairo_glyph_free(glyphs);
    lines.push_back(std::move(line));
  }
  item.glyphs = std::make_shared<const Glyph_lines>(std::move(lines));
  glyphs_m.emplace(std::move(key), item.glyphs);
  return *item.glyphs;
}

void Cairo_display::set_color(const std::string& color) {
  unsigned argb = 0;
  // "#rrggbb"; anything else leaves the colour as it was.
  if (color.size() != 7 || !Xpm_cache::parse_color_s(color, argb)) return;
  // "#ff8000" gives red 1.0, green 128 / 255, about 0.502, and blue 0.0.
  pen_m.red = ((argb >> 16) & 0xff) / 255.0;
  pen_m.green = ((argb >> 8) & 0xff) / 255.0;
  pen_m.blue = (argb & 0xff) / 255.0;
}

void Cairo_display::set_line_width(int width) {
  // 0 and negative widths become 1, and 100 becomes 64.
  pen_m.width = std::clamp(width, 1, max_line_width);
}
// Stored unchecked: stroke_style() draws values other than 1 and 2 as solid.
void Cairo_display::set_line_style(int style) { pen_m.style = style; }
// Put in order here, because enter_clip() takes ul_m as the origin of the shapes. Items already
// added keep the clip they were given.
void Cairo_display::set_clip_rect(const QK_Rectangle& rect) { pen_m.clip = normalised(rect); }
void Cairo_display::reset_clip() { pen_m.clip.reset(); }

void Cairo_display::stroke_style(cairo_t* cr, const Pen& pen, double dash_offset) {
  cairo_set_line_width(cr, pen.width);
  static constexpr double dashed[] = {4.0, 4.0};
  static constexpr double dotted[] = {2.0, 2.0};
  if (pen.style == 1 || pen.style == 2) {
    cairo_set_dash(cr, pen.style == 1 ? dashed : dotted, 2, dash_offset);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  }
}

// Coordinates may lie anywhere in the int range, far past what Cairo's fixed-point paths can hold,
// so shapes are trimmed to `box` or tested against it before they are drawn. Except for bitmaps
// and metafiles, the colour is the source the caller has set in `cr`.
void Cairo_display::paint_shape(cairo_t* cr, const Pen& pen, const Shape& shape,
                                const Surface_box& box) {
  const double o = pixel_offset(pen.width);
  std::visit(
      Overloaded{
          [&](const Line_item& item) {
            double x0 = item.line.first_m.x_m + o;
            double y0 = item.line.first_m.y_m + o;
            double x1 = item.line.second_m.x_m + o;
            double y1 = item.line.second_m.y_m + o;
            double cut = 0.0;
            if (!clip_segment(box, x0, y0, x1, y1, cut)) return;
            // `cut` becomes the dash offset, so a trimmed line keeps its dashes where the whole
            // line has them. With 10 cut off a pattern of 4 on and 4 off, the stroke starts 2 into
            // a dash.
            stroke_style(cr, pen, cut);
            cairo_move_to(cr, x0, y0);
            cairo_line_to(cr, x1, y1);
            cairo_stroke(cr);
          },
          [&](const Rectangle_item& item) {
            // Edges beyond the box stay beyond it when moved onto it.
            const QK_Rectangle r = normalised(item.rect);
            const bool filled = item.filled != 0;
            const double left = box.clamp_x(r.ul_m.x_m + (filled ? 0.0 : o));
            const double top = box.clamp_y(r.ul_m.y_m + (filled ? 0.0 : o));
            // Corners are inclusive: x from 2 to 5 fills from 2.0 to 6.0, which is pixels 2 to 5.
            // An outline of width 1 runs along 2.5 and 5.5 and covers the same span.
            const double right = box.clamp_x(r.lr_m.x_m + (filled ? 1.0 : o));
            const double bottom = box.clamp_y(r.lr_m.y_m + (filled ? 1.0 : o));
            cairo_rectangle(cr, left, top, right - left, bottom - top);
            if (filled) {
              cairo_fill(cr);
              return;
            }
            stroke_style(cr, pen);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            cairo_stroke(cr);
          },
          [&](const Ellipse_item& item) {
            const QK_Ellipse& e = item.ellipse;
            const double rx = radius(e.x_radius_m);
            const double ry = radius(e.y_radius_m);
            const double cx = e.center_m.x_m + 0.5;
            const double cy = e.center_m.y_m + 0.5;
            if (!box.meets(cx - rx, cy - ry, cx + rx, cy + ry)) return;
            cairo_save(cr);
            cairo_translate(cr, e.center_m.x_m + 0.5, e.center_m.y_m + 0.5);
            // A scale of 0 would make the matrix singular and put the context into an error state.
            // With at least 0.5, a radius of 0 gives an ellipse one pixel across.
            cairo_scale(cr, std::max(rx, 0.5), std::max(ry, 0.5));
            cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * std::numbers::pi);
            // Restored before stroking: the path keeps its scaled form, but the pen is no longer
            // scaled, so the outline has the same width all round.
            cairo_restore(cr);
            if (item.filled != 0) {
              cairo_fill(cr);
            } else {
              stroke_style(cr, pen);
              cairo_stroke(cr);
            }
          },
          [&](const Arc_item& item) {
            // Angles run counter-clockwise on the screen, from the +x axis.
            const QK_Arc& a = item.arc;
            const double cx = a.center_m.x_m + 0.5;
            const double cy = a.center_m.y_m + 0.5;
            const double r = radius(a.radius_m);
            if (!box.meets(cx - r, cy - r, cx + r, cy + r)) return;
            const bool full = std::fabs(a.end_angle_m - a.start_angle_m) >= 360.0;
            // Starting at the centre makes the closed path a pie slice; without this, closing
            // would cut straight across from end to start.
            if (item.mode != 0 && !full) cairo_move_to(cr, cx, cy);
            if (full) {
              cairo_new_sub_path(cr);
              cairo_arc(cr, cx, cy, r, 0.0, 2.0 * std::numbers::pi);
            } else {
              // Cairo's angles grow clockwise on the screen, as y points down, hence the negated
              // angles and the negative direction. From 0 to 90 runs from the right up to the top.
              // From 350 to 10 crosses the axis: Cairo takes a full turn off the end, -10 becoming
              // -370 degrees, so 20 degrees are drawn.
              cairo_arc_negative(cr, cx, cy, r, -radians(a.start_angle_m), -radians(a.end_angle_m));
            }
            if (item.mode != 0) {
              cairo_close_path(cr);
              cairo_fill(cr);
            } else {
              stroke_style(cr, pen);
              cairo_stroke(cr);
            }
          },
          [&](const String_item& item) {
            // Must come before glyphs_of(), which takes the font from `cr`; cairo_show_glyphs then
            // draws with the same font.
            fonts_m.select(cr, item.text.font_m);
            // What cairo_show_text draws of each line that can be seen,
            // without finding the glyphs again.
            for (const Glyph_line& line : glyphs_of(cr, item)) {
              if (line.glyphs.empty() ||
                  !box.meets(line.x, line.baseline - line.ascent, line.x + line.width,
                             line.baseline + line.descent))
                continue;
              cairo_show_glyphs(cr, line.glyphs.data(), static_cast<int>(line.glyphs.size()));
            }
          },
          [&](const Bitmap_item& item) {
            cairo_surface_t* picture = bitmaps_m.get(item.file);
            if (picture == nullptr) return;
            const QK_Rectangle r = normalised(item.dest);
            if (!box.meets(r.ul_m.x_m, r.ul_m.y_m, r.lr_m.x_m, r.lr_m.y_m)) return;
            const int pw = cairo_image_surface_get_width(picture);
            const int ph = cairo_image_surface_get_height(picture);
            // A rectangle without width or height takes that measure from the picture. For a
            // picture 40 wide, x from 10 to 30 gives 20 and a scale of 0.5, while 10 to 10 gives
            // 40 and a scale of 1. Unlike in a drawn rectangle, the right and lower edges are not
            // included.
            const double w = r.lr_m.x_m > r.ul_m.x_m ? span(r.ul_m.x_m, r.lr_m.x_m) : pw;
            const double h = r.lr_m.y_m > r.ul_m.y_m ? span(r.ul_m.y_m, r.lr_m.y_m) : ph;
            cairo_save(cr);
            cairo_translate(cr, r.ul_m.x_m, r.ul_m.y_m);
            cairo_scale(cr, w / pw, h / ph);
            cairo_set_source_surface(cr, picture, 0.0, 0.0);
            // The filter belongs to the source pattern, so it is set after the source. Nearest
            // keeps the picture's colours unblended when it is scaled.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
          },
          [&](const Metafile_item& item) {
            // Surface coordinates: undo the clip's origin.
            cairo_save(cr);
            // Only the origin moves back; the clip itself stays in force.
            if (pen.clip) cairo_translate(cr, -pen.clip->ul_m.x_m, -pen.clip->ul_m.y_m);
            item.playback->paint(cr);
            cairo_restore(cr);
          },
      },
      shape);
}

// The pixels a shape can touch, in the coordinates it is drawn in: generous
// by the pen's width and, for text, by glyphs reaching past their advance.
Cairo_display::Box Cairo_display::shape_box(const Pen& pen, const Shape& shape) {
  // long long leaves room to add margins to coordinates at the ends of the int range; to_int()
  // narrows the results at the end.
  const long long pad = pen.width + 2;
  long long x0 = 0;
  long long y0 = 0;
  long long x1 = 0;
  long long y1 = 0;
  auto around = [&](long long cx, long long cy, long long rx, long long ry) {
    x0 = cx - rx - pad;
    y0 = cy - ry - pad;
    x1 = cx + rx + pad + 2;
    y1 = cy + ry + pad + 2;
  };
  std::visit(
      Overloaded{
          [&](const Line_item& item) {
            const QK_Line& l = item.line;
            x0 = std::min(l.first_m.x_m, l.second_m.x_m) - pad;
            y0 = std::min(l.first_m.y_m, l.second_m.y_m) - pad;
            // The far sides of a Box lie past the last pixel, hence the extra 1.
            x1 = std::max<long long>(l.first_m.x_m, l.second_m.x_m) + pad + 1;
            y1 = std::max<long long>(l.first_m.y_m, l.second_m.y_m) + pad + 1;
          },
          [&](const Rectangle_item& item) {
            const QK_Rectangle r = normalised(item.rect);
            x0 = r.ul_m.x_m - pad;
            y0 = r.ul_m.y_m - pad;
            x1 = r.lr_m.x_m + pad + 1LL;
            y1 = r.lr_m.y_m + pad + 1LL;
          },
          [&](const Ellipse_item& item) {
            const QK_Ellipse& e = item.ellipse;
            around(e.center_m.x_m, e.center_m.y_m, static_cast<long long>(radius(e.x_radius_m)),
                   static_cast<long long>(radius(e.y_radius_m)));
          },
          [&](const Arc_item& item) {
            const long long r = static_cast<long long>(radius(item.arc.radius_m));
            around(item.arc.center_m.x_m, item.arc.center_m.y_m, r, r);
          },
          [&](const String_item& item) {
            const long long size = Font_cache::effective_size_s(item.text.font_m.size_m);
            // Size 20 with a pen of width 1 gives 10 + 3 = 13 pixels on every side.
            const long long reach = size / 2 + pad;
            long long y = item.text.position_m.y_m;
            // Starts inside out, so that the first line replaces all four values; text_lines()
            // returns at least one.
            x0 = y0 = std::numeric_limits<int>::max();
            x1 = y1 = std::numeric_limits<int>::min();
            for (const std::string& line : text_lines(windows1252_to_utf8(item.text.text_m))) {
              const Text_extent extent = measure(item.text.font_m, line);
              long long x = item.text.position_m.x_m;
              // Alignment and line step must stay the same as in glyphs_of(), or the box would
              // miss pixels that the text covers.
              if (item.mode == 1) x -= extent.width / 2;
              if (item.mode == 2) x -= extent.width;
              x0 = std::min(x0, x - reach);
              x1 = std::max(x1, x + extent.width + reach);
              y0 = std::min(y0, y - extent.ascent - reach);
              y1 = std::max(y1, y + extent.descent + reach);
              y += extent.ascent + extent.descent;
            }
          },
          [&](const Bitmap_item& item) {
            const QK_Rectangle r = normalised(item.dest);
            cairo_surface_t* picture = bitmaps_m.get(item.file);
            const long long pw = picture != nullptr ? cairo_image_surface_get_width(picture) : 0;
            const long long ph = picture != nullptr ? cairo_image_surface_get_height(picture) : 0;
            x0 = r.ul_m.x_m;
            y0 = r.ul_m.y_m;
            // Chooses between rectangle and picture size as paint_shape() does; without a picture,
            // the missing measure counts as 0.
            x1 = x0 + (r.lr_m.x_m > r.ul_m.x_m ? static_cast<long long>(r.lr_m.x_m) - x0 : pw) + 1;
            y1 = y0 + (r.lr_m.y_m > r.ul_m.y_m ? static_cast<long long>(r.lr_m.y_m) - y0 : ph) + 1;
          },
          [&](const Metafile_item&) {
            // A picture may draw anywhere its clip lets it.
            x0 = y0 = -(1LL << 28);
            x1 = y1 = 1LL << 28;
          },
      },
      shape);
  auto to_int = [](long long v) {
    // 2^28 fits an int with room to spare: 3000000000 is held at 268435456.
    constexpr long long limit = 1 << 28;
    return static_cast<int>(std::clamp(v, -limit, limit));
  };
  return {to_int(x0), to_int(y0), to_int(x1), to_int(y1)};
}

// The caller saves `cr` first and restores it afterwards, since clip, origin and anti-aliasing are
// all changed here. The clip is set in surface coordinates before the origin moves to its corner;
// the box is then worked out anew from that corner.
Surface_box Cairo_display::enter_clip(cairo_t* cr, const std::optional<QK_Rectangle>& clip) const {
  Surface_box box = visible_box(width_m, height_m, 0.0, 0.0);
  if (clip) {
    // Shapes are given relative to the clip's corner.
    const QK_Rectangle& c = *clip;
    const double left = box.clamp_x(c.ul_m.x_m);
    const double top = box.clamp_y(c.ul_m.y_m);
    // The clip's lower-right corner is inclusive: x from 10 to 19 is 10 pixels wide. Adding 1.0
    // makes the sum a double, so the largest int does not overflow.
    cairo_rectangle(cr, left, top, box.clamp_x(c.lr_m.x_m + 1.0) - left,
                    box.clamp_y(c.lr_m.y_m + 1.0) - top);
    cairo_clip(cr);
    cairo_translate(cr, c.ul_m.x_m, c.ul_m.y_m);
    box = visible_box(width_m, height_m, c.ul_m.x_m, c.ul_m.y_m);
  }
  // Pixels are then covered wholly or not at all, which the kept masks depend on.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  return box;
}

void Cairo_display::Painter::paint(const Item& item) {
  // Items of one overlay share their clip: it is set once for the run.
  if (!clipped_m || clip_m != item.pen.clip) {
    // Cairo can only narrow a clip, so the last run's clip must be undone before the next is set;
    // otherwise the two would intersect. clipped_m is also set for a run without a clip, so it
    // tells whether there is a saved state to restore.
    if (clipped_m) cairo_restore(cr_m);
    cairo_save(cr_m);
    clipped_m = true;
    clip_m = item.pen.clip;
    box_m = display_m.enter_clip(cr_m, clip_m);
  }
  // The path is no part of the saved state: text leaves a current point,
  // from which the next arc or ellipse would draw a line of its own.
  cairo_new_path(cr_m);
  // An item painted through its mask needs nothing more; when the answer is false, it is drawn
  // from its shape below.
  if (retained_m && display_m.paint_masked(cr_m, item, box_m)) {
    wrote_pixels_m = true;
    return;
  }
  // A state of its own keeps the item's colour, dashes and font from reaching the next one, while
  // the run's clip stays.
  cairo_save(cr_m);
  cairo_set_source_rgb(cr_m, item.pen.red, item.pen.green, item.pen.blue);
  display_m.paint_shape(cr_m, item.pen, item.shape, box_m);
  cairo_restore(cr_m);
}

Cairo_display::Painter::~Painter() {
  // paint() leaves the last run's clip open, so the context gets its former state back only here.
  if (clipped_m) cairo_restore(cr_m);
  // Cairo is told of the pixels written past it before the target is used.
  if (wrote_pixels_m) cairo_surface_mark_dirty(cairo_get_target(cr_m));
}

bool Cairo_display::write_png(const std::string& path, std::string& error) {
  // The overload for a stream does the rendering, so both ways write the same picture.
  return replace_file_atomically(
      path, [this](Output_stream& out, std::string& why) { return write_png(out, why); }, error);
}

bool Cairo_display::write_png(Output_stream& out, std::string& error) {
  // Owned by the display, so it is not destroyed here.
  cairo_surface_t* surface = render();
  // The leading :: is needed to reach the free function, as the member of the same name hides it.
  return ::write_png(out, cairo_image_surface_get_data(surface), width_m, height_m,
                     cairo_image_surface_get_stride(surface), error);
}
