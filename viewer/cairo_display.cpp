#include "viewer/cairo_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "plugin/metafile_dc.h"
#include "viewer/atomic_file.h"
#include "viewer/emf_playback.h"
#include "viewer/png_writer.h"
#include "viewer/text_encoding.h"

namespace {

constexpr int max_surface_side = 16384;
constexpr int max_line_width = 64;

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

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

Cairo_display::Cairo_display(int width, int height)
    : width_m(std::clamp(width, 1, max_surface_side)),
      height_m(std::clamp(height, 1, max_surface_side)),
      surface_m(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_m, height_m)) {}

Cairo_display::~Cairo_display() {
  clear_panes();
  cairo_surface_destroy(surface_m);
}

void Cairo_display::clear_panes() {
  for (const Pane_surface& pane : panes_m) cairo_surface_destroy(pane.picture);
  panes_m.clear();
}

void Cairo_display::refresh() { immediate_m.clear(); }

void Cairo_display::get_size(int& width, int& height) {
  width = width_m;
  height = height_m;
}

void Cairo_display::begin_frame() {
  retained_m.clear();
  immediate_m.clear();
  clear_panes();
}

void Cairo_display::put_pane_image(int x, int y, int width, int height,
                                   std::vector<std::uint8_t> grey) {
  add_pane(x, y, width, height, grey, 1);
}

void Cairo_display::put_pane_picture(int x, int y, const ::Pane_picture& picture) {
  add_pane(x, y, picture.width, picture.height, picture.pixels, picture.channels);
}

void Cairo_display::add_pane(int x, int y, int width, int height,
                             const std::vector<std::uint8_t>& pixels, int channels) {
  if (width <= 0 || height <= 0 || width > max_surface_side || height > max_surface_side ||
      (channels != 1 && channels != 3) ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                          static_cast<std::size_t>(channels))
    return;
  cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_flush(picture);
  unsigned char* data = cairo_image_surface_get_data(picture);
  const int stride = cairo_image_surface_get_stride(picture);
  for (int row = 0; row < height; ++row) {
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(row) * stride);
    const std::uint8_t* in = pixels.data() + static_cast<std::size_t>(row) *
                                                 static_cast<std::size_t>(width) *
                                                 static_cast<std::size_t>(channels);
    if (channels == 1) {
      for (int column = 0; column < width; ++column) {
        const std::uint32_t g = in[column];
        out[column] = 0xff000000u | (g << 16) | (g << 8) | g;
      }
    } else {
      for (int column = 0; column < width; ++column, in += 3)
        out[column] = 0xff000000u | (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) |
                      std::uint32_t{in[2]};
    }
  }
  cairo_surface_mark_dirty(picture);
  panes_m.push_back({x, y, picture});
}

void Cairo_display::add(bool retained, Shape shape) {
  (retained ? retained_m : immediate_m).push_back({pen_m, std::move(shape)});
}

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
void Cairo_display::draw_string(const QK_String& text, int mode, int /*option*/) {
  add(false, String_item{text, mode});
}
void Cairo_display::add_string(const QK_String& text, int mode, int /*option*/) {
  add(true, String_item{text, mode});
}
void Cairo_display::add_arc(const QK_Arc& arc, int mode) { add(true, Arc_item{arc, mode}); }
void Cairo_display::add_bitmap(const std::string& file, const QK_Rectangle& dest) {
  add(true, Bitmap_item{file, dest});
}
// The playback copies what it needs: the caller deletes the metafile.
void Cairo_display::draw_enh_metafile(HENHMETAFILE metafile, const RECT* dest) {
  if (dest == nullptr) return;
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

int Cairo_display::get_bitmap_size(const std::string& file, int& width, int& height) {
  cairo_surface_t* picture = bitmaps_m.get(file);
  width = picture != nullptr ? cairo_image_surface_get_width(picture) : 0;
  height = picture != nullptr ? cairo_image_surface_get_height(picture) : 0;
  return picture != nullptr ? 1 : 0;
}

void Cairo_display::get_string_extent(const QK_String& text, int& ascent, int& descent,
                                      int& width) {
  // A text with line feeds is a block of lines: one line's ascent and
  // descent, the width of the widest line.
  ascent = descent = width = 0;
  for (const std::string& line : text_lines(windows1252_to_utf8(text.text_m))) {
    const Text_extent extent = fonts_m.measure(text.font_m, line);
    ascent = extent.ascent;
    descent = extent.descent;
    width = std::max(width, extent.width);
  }
}

void Cairo_display::set_color(const std::string& color) {
  unsigned argb = 0;
  // "#rrggbb"; anything else leaves the colour as it was.
  if (color.size() != 7 || !Xpm_cache::parse_color_s(color, argb)) return;
  pen_m.red = ((argb >> 16) & 0xff) / 255.0;
  pen_m.green = ((argb >> 8) & 0xff) / 255.0;
  pen_m.blue = (argb & 0xff) / 255.0;
}

void Cairo_display::set_line_width(int width) {
  pen_m.width = std::clamp(width, 1, max_line_width);
}
void Cairo_display::set_line_style(int style) { pen_m.style = style; }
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
            cairo_scale(cr, std::max(rx, 0.5), std::max(ry, 0.5));
            cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * std::numbers::pi);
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
            if (item.mode != 0 && !full) cairo_move_to(cr, cx, cy);
            if (full) {
              cairo_new_sub_path(cr);
              cairo_arc(cr, cx, cy, r, 0.0, 2.0 * std::numbers::pi);
            } else {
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
            // Each line of a text with line feeds sits one line
            // height (ascent + descent) below the one before.
            double y = item.text.position_m.y_m;
            for (const std::string& line : text_lines(windows1252_to_utf8(item.text.text_m))) {
              const Text_extent extent = fonts_m.measure(item.text.font_m, line);
              double x = item.text.position_m.x_m;
              if (item.mode == 1) x -= extent.width / 2;
              if (item.mode == 2) x -= extent.width;
              const double baseline = y;
              y += static_cast<double>(extent.ascent) + extent.descent;
              if (!box.meets(x, baseline - extent.ascent, x + extent.width,
                             baseline + extent.descent))
                continue;
              fonts_m.select(cr, item.text.font_m);
              cairo_move_to(cr, x, baseline);
              cairo_show_text(cr, line.c_str());
            }
          },
          [&](const Bitmap_item& item) {
            cairo_surface_t* picture = bitmaps_m.get(item.file);
            if (picture == nullptr) return;
            const QK_Rectangle r = normalised(item.dest);
            if (!box.meets(r.ul_m.x_m, r.ul_m.y_m, r.lr_m.x_m, r.lr_m.y_m)) return;
            const int pw = cairo_image_surface_get_width(picture);
            const int ph = cairo_image_surface_get_height(picture);
            const double w = r.lr_m.x_m > r.ul_m.x_m ? span(r.ul_m.x_m, r.lr_m.x_m) : pw;
            const double h = r.lr_m.y_m > r.ul_m.y_m ? span(r.ul_m.y_m, r.lr_m.y_m) : ph;
            cairo_save(cr);
            cairo_translate(cr, r.ul_m.x_m, r.ul_m.y_m);
            cairo_scale(cr, w / pw, h / ph);
            cairo_set_source_surface(cr, picture, 0.0, 0.0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
          },
          [&](const Metafile_item& item) {
            // Surface coordinates: undo the clip's origin.
            cairo_save(cr);
            if (pen.clip) cairo_translate(cr, -pen.clip->ul_m.x_m, -pen.clip->ul_m.y_m);
            item.playback->paint(cr);
            cairo_restore(cr);
          },
      },
      shape);
}

void Cairo_display::paint(cairo_t* cr, const Item& item) {
  cairo_save(cr);
  Surface_box box = visible_box(width_m, height_m, 0.0, 0.0);
  if (item.pen.clip) {
    // Shapes are given relative to the clip's corner.
    const QK_Rectangle& c = *item.pen.clip;
    const double left = box.clamp_x(c.ul_m.x_m);
    const double top = box.clamp_y(c.ul_m.y_m);
    cairo_rectangle(cr, left, top, box.clamp_x(c.lr_m.x_m + 1.0) - left,
                    box.clamp_y(c.lr_m.y_m + 1.0) - top);
    cairo_clip(cr);
    cairo_translate(cr, c.ul_m.x_m, c.ul_m.y_m);
    box = visible_box(width_m, height_m, c.ul_m.x_m, c.ul_m.y_m);
  }
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgb(cr, item.pen.red, item.pen.green, item.pen.blue);
  paint_shape(cr, item.pen, item.shape, box);
  cairo_restore(cr);
}

cairo_surface_t* Cairo_display::render() {
  cairo_t* cr = cairo_create(surface_m);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_paint(cr);
  for (const Pane_surface& pane : panes_m) {
    cairo_set_source_surface(cr, pane.picture, pane.x, pane.y);
    cairo_paint(cr);
  }
  for (const Item& item : retained_m) paint(cr, item);
  for (const Item& item : immediate_m) paint(cr, item);
  cairo_destroy(cr);
  cairo_surface_flush(surface_m);
  return surface_m;
}

bool Cairo_display::write_png(const std::string& path, std::string& error) {
  return replace_file_atomically(
      path, [this](Output_stream& out, std::string& why) { return write_png(out, why); }, error);
}

bool Cairo_display::write_png(Output_stream& out, std::string& error) {
  cairo_surface_t* surface = render();
  return ::write_png(out, cairo_image_surface_get_data(surface), width_m, height_m,
                     cairo_image_surface_get_stride(surface), error);
}
