// A drawing surface rendered with Cairo: the grey pictures of the panes,
// under the retained list (add_*), under the immediate list (draw_*; cleared
// by refresh). Each item keeps the colour, line width and style and clip in
// force when it was added; while a clip rectangle is set, coordinates are
// relative to its upper-left corner.
//
// Pixel rules (no anti-aliasing for geometry, as on the workstation): a line
// covers the pixels of both end points; a rectangle's corners are inclusive;
// line style 0 is solid, 1 dashed (4 on, 4 off), 2 dotted (2 on, 2 off).
// Text: the position is on the baseline, at the left end (mode 0), the
// centre (mode 1) or the right end (mode 2); it covers [x, x + width) and
// [y - ascent, y + descent) of get_string_extent. Text bytes are
// Windows-1252. Metafiles are played through Emf_playback; their rectangle
// is in surface coordinates (a metafile carries its own placement), the
// clip applies.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "host/image_display.h"
#include "viewer/font_cache.h"
#include "viewer/frame_surface.h"
#include "viewer/surface_bounds.h"
#include "viewer/xpm_bitmap.h"

class Emf_playback;

class Output_stream;

class Cairo_display : public Image_display, public Frame_surface {
 public:
  Cairo_display(int width, int height);
  Cairo_display(const Cairo_display&) = delete;
  Cairo_display& operator=(const Cairo_display&) = delete;
  ~Cairo_display() override;

  // Image_display.
  void refresh() override;
  void get_size(int& width, int& height) override;
  void draw_line(const QK_Line& line) override;
  void add_line(const QK_Line& line) override;
  void draw_rectangle(const QK_Rectangle& rect, int filled) override;
  void add_rectangle(const QK_Rectangle& rect, int filled) override;
  void draw_ellipse(const QK_Ellipse& ellipse, int filled) override;
  void add_ellipse(const QK_Ellipse& ellipse, int filled) override;
  void draw_string(const QK_String& text, int mode, int option = 0) override;
  void add_string(const QK_String& text, int mode, int option = 0) override;
  void add_arc(const QK_Arc& arc, int mode) override;
  void add_bitmap(const std::string& file, const QK_Rectangle& dest) override;
  int get_bitmap_size(const std::string& file, int& width, int& height) override;
  void draw_enh_metafile(HENHMETAFILE metafile, const RECT* dest) override;
  void add_enh_metafile(HENHMETAFILE metafile, const RECT* dest) override;
  HDC get_dc() override;
  void get_string_extent(const QK_String& text, int& ascent, int& descent, int& width) override;
  void set_color(const std::string& color) override;
  void set_line_width(int width) override;
  void set_line_style(int style) override;
  void set_clip_rect(const QK_Rectangle& rect) override;
  void reset_clip() override;

  // Frame_surface.
  void begin_frame() override;
  void put_pane_image(int x, int y, int width, int height, std::vector<std::uint8_t> grey) override;
  void put_pane_picture(int x, int y, const ::Pane_picture& picture) override;

  // Renders everything into the surface and returns it (owned here).
  cairo_surface_t* render();
  // Renders and writes a PNG (to a temporary file renamed over `path`).
  bool write_png(const std::string& path, std::string& error);
  // Renders and writes a PNG into an output file (see output_files.h).
  bool write_png(Output_stream& out, std::string& error);

  std::size_t retained_count() const { return retained_m.size(); }
  std::size_t immediate_count() const { return immediate_m.size(); }

 private:
  struct Pen {
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    int width = 1;
    int style = 0;
    std::optional<QK_Rectangle> clip;  // normalised, surface coordinates
  };
  struct Line_item {
    QK_Line line;
  };
  struct Rectangle_item {
    QK_Rectangle rect;
    int filled;
  };
  struct Ellipse_item {
    QK_Ellipse ellipse;
    int filled;
  };
  struct Arc_item {
    QK_Arc arc;
    int mode;
  };
  struct String_item {
    QK_String text;
    int mode;
  };
  struct Bitmap_item {
    std::string file;
    QK_Rectangle dest;
  };
  struct Metafile_item {
    std::shared_ptr<const Emf_playback> playback;
  };
  using Shape = std::variant<Line_item, Rectangle_item, Ellipse_item, Arc_item, String_item,
                             Bitmap_item, Metafile_item>;
  struct Item {
    Pen pen;
    Shape shape;
  };
  struct Pane_surface {
    int x;
    int y;
    cairo_surface_t* picture;
  };

  void add_pane(int x, int y, int width, int height, const std::vector<std::uint8_t>& pixels,
                int channels);
  void add(bool retained, Shape shape);
  void paint(cairo_t* cr, const Item& item);
  // `box`: where drawing can be seen, in the shape's coordinates.
  void paint_shape(cairo_t* cr, const Pen& pen, const Shape& shape, const Surface_box& box);
  void stroke_style(cairo_t* cr, const Pen& pen, double dash_offset = 0.0);
  void clear_panes();

  int width_m;
  int height_m;
  cairo_surface_t* surface_m;
  Pen pen_m;
  std::vector<Item> retained_m;
  std::vector<Item> immediate_m;
  std::vector<Pane_surface> panes_m;
  Font_cache fonts_m;
  Xpm_cache bitmaps_m;
};
