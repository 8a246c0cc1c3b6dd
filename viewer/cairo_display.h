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
//
// Frames are kept: the panes and the retained list are rastered into a base
// picture, the immediate list over a copy of it, and a frame rasters again
// only the rectangles where something changed since the last one (a group
// or a pane picture replaced, an immediate item added, moved or removed),
// painting there everything that reaches them in the usual order. What is
// shown is the same, pixel for pixel, as a raster of the whole. A retained
// line, rectangle, ellipse or arc keeps the pixels it covers (geometry is
// drawn without anti-aliasing, so they are all or nothing) and is painted
// again through them: a new window under a thousand overlays does not
// build and stroke a thousand paths again (cairo_masks.cpp).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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
  static constexpr int max_surface_side = 16384;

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
  bool keeps_retained_groups() const override { return true; }
  void begin_retained_group(std::uint64_t key) override;
  void end_retained_group() override;
  void drop_retained_group(std::uint64_t key) override;
  void drop_loose_retained() override;

  // Renders everything into the surface and returns it (owned here).
  cairo_surface_t* render();
  // Renders and writes a PNG (to a temporary file renamed over `path`).
  bool write_png(const std::string& path, std::string& error);
  // Renders and writes a PNG into an output file (see output_files.h).
  bool write_png(Output_stream& out, std::string& error);

  std::size_t retained_count() const;
  // Off: every item is drawn from its shape each time (what the kept masks
  // must match, pixel for pixel).
  void keep_shape_masks(bool keep) { keep_masks_m = keep; }
  std::size_t kept_mask_bytes() const { return mask_bytes_m; }
  std::size_t immediate_count() const { return immediate_m.size(); }

 private:
  struct Pen {
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    int width = 1;
    int style = 0;
    std::optional<QK_Rectangle> clip;  // normalised, surface coordinates
    bool operator==(const Pen& o) const = default;
  };
  struct Line_item {
    QK_Line line;
    bool operator==(const Line_item& o) const = default;
  };
  struct Rectangle_item {
    QK_Rectangle rect;
    int filled;
    bool operator==(const Rectangle_item& o) const = default;
  };
  struct Ellipse_item {
    QK_Ellipse ellipse;
    int filled;
    bool operator==(const Ellipse_item& o) const = default;
  };
  struct Arc_item {
    QK_Arc arc;
    int mode;
    bool operator==(const Arc_item& o) const = default;
  };
  // One line of a text item: where it is and its glyphs.
  struct Glyph_line {
    double x = 0.0;
    double baseline = 0.0;
    int width = 0;
    int ascent = 0;
    int descent = 0;
    std::vector<cairo_glyph_t> glyphs;
  };
  using Glyph_lines = std::vector<Glyph_line>;
  struct String_item {
    QK_String text;
    int mode;
    // Its glyphs, kept once placed: a text painted again is not looked up.
    mutable std::shared_ptr<const Glyph_lines> glyphs;
    bool operator==(const String_item& o) const { return text == o.text && mode == o.mode; }
  };
  struct Bitmap_item {
    std::string file;
    QK_Rectangle dest;
    bool operator==(const Bitmap_item& o) const = default;
  };
  // The same picture played again is equal only when it is the same
  // playback: a new metafile is a new picture.
  struct Metafile_item {
    std::shared_ptr<const Emf_playback> playback;
    bool operator==(const Metafile_item& o) const { return playback == o.playback; }
  };
  using Shape = std::variant<Line_item, Rectangle_item, Ellipse_item, Arc_item, String_item,
                             Bitmap_item, Metafile_item>;
  // Surface pixels [x0, x1) x [y0, y1).
  struct Box {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    bool meets(const Box& o) const {
      return !empty() && !o.empty() && x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
  };
  // The pixels a retained geometric item covers: runs of whole pixels,
  // in surface coordinates.
  class Shape_mask {
   public:
    struct Run {
      int y;
      int x0;
      int x1;  // past the last pixel
    };
    Shape_mask(std::vector<Run> runs, std::size_t& kept_bytes);
    Shape_mask(const Shape_mask&) = delete;
    Shape_mask& operator=(const Shape_mask&) = delete;
    ~Shape_mask();
    const std::vector<Run>& runs() const { return runs_m; }

   private:
    std::vector<Run> runs_m;
    std::size_t& kept_bytes_m;  // the display's count of kept mask bytes
  };
  struct Item {
    Pen pen;
    Shape shape;
    // The pixels the item can touch; worked out when first needed.
    mutable std::optional<Box> box;
    // Its covered pixels, kept from its second painting in the retained
    // picture on (items laid out for one frame only never make one).
    mutable std::shared_ptr<const Shape_mask> mask;
    mutable std::uint8_t retained_paints = 0;  // 0, 1, then 2 once a mask was tried
    bool operator==(const Item& o) const { return pen == o.pen && shape == o.shape; }
  };
  struct Group {
    std::vector<Item> items;
    bool stale = false;  // not laid out again since begin_frame
    Box box;             // what its items reach
  };
  struct Pane_surface {
    int x;
    int y;
    int width;
    int height;
    int channels;
    std::vector<std::uint8_t> pixels;  // as given, to tell a new picture
    cairo_surface_t* picture;
    bool stale;
    Box box() const;
  };
  // Rectangles to raster again, merged where they meet.
  class Damage {
   public:
    void add(Box box);
    void clear() { boxes_m.clear(); }
    const std::vector<Box>& boxes() const { return boxes_m; }

   private:
    std::vector<Box> boxes_m;
  };

  // Paints items in order on one Cairo context; `retained` items are
  // painted through their kept masks.
  class Painter {
   public:
    Painter(Cairo_display& display, cairo_t* cr, bool retained = false)
        : display_m(display), cr_m(cr), retained_m(retained) {}
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    ~Painter();
    void paint(const Item& item);

   private:
    Cairo_display& display_m;
    cairo_t* cr_m;
    bool retained_m;
    bool wrote_pixels_m = false;  // masks written straight into the target
    bool clipped_m = false;
    std::optional<QK_Rectangle> clip_m;
    Surface_box box_m;  // what can be seen, in the run's coordinates
  };

  // Clips `cr` to the pen's clip and moves the origin to its corner, as
  // items with that clip are drawn; what can be seen, in those coordinates.
  Surface_box enter_clip(cairo_t* cr, const std::optional<QK_Rectangle>& clip) const;
  // Paints `item` through its mask, made now when it has none yet; false
  // when the item is not one kept that way (cairo_masks.cpp).
  bool paint_masked(cairo_t* cr, const Item& item, const Surface_box& box);
  std::shared_ptr<const Shape_mask> make_mask(const Item& item, const Surface_box& box);
  void add(bool retained, Shape shape);
  void add_pane(int x, int y, int width, int height, std::vector<std::uint8_t> pixels,
                int channels);
  // `box`: where drawing can be seen, in the shape's coordinates.
  void paint_shape(cairo_t* cr, const Pen& pen, const Shape& shape, const Surface_box& box);
  void stroke_style(cairo_t* cr, const Pen& pen, double dash_offset = 0.0);
  void clear_panes();
  Text_extent measure(const QK_Font& font, const std::string& utf8);
  template <class F>
  Text_extent kept_extent(std::string key, F&& compute);
  // The glyphs of a text item as cairo_show_text would place them, kept by
  // font, text and position; `cr` has the item's font selected.
  const Glyph_lines& glyphs_of(cairo_t* cr, const String_item& item);

  // The kept frame (cairo_frames.cpp).
  const Box& box_of(const Item& item);
  Box shape_box(const Pen& pen, const Shape& shape);
  Box whole() const { return {0, 0, width_m, height_m}; }
  void damage_base(const std::vector<Item>& items);
  void damage_base(const Box& box);
  void settle_frame();
  // Whether no later group and no loose item reaches `hull`.
  bool nothing_above(std::uint64_t key, const Box& hull);
  // Takes the group off the appended list; false when it was not on it.
  bool forget_appended(std::uint64_t key);
  // Rasters the damage, then draws the appended groups over the base.
  void paint_appended();
  void compare_immediate();
  void raster_base(const Box& box);
  void raster_front(const Box& box);
  Box hull_of(const std::vector<Item>& items);
  // Calls f for each retained item that reaches `box`, in order.
  template <class F>
  void for_each_retained_in(const Box& box, F&& f);
  void copy_from_scratch(cairo_surface_t* target, const Box& box);
  // Rasters `box` of `target` again: the background drawn clipped to it,
  // then the items whole (see cairo_frames.cpp); `retained` items through
  // their masks.
  template <class Background, class Items>
  void raster_rectangle(cairo_surface_t* target, const Box& box, bool retained,
                        Background&& background, Items&& items);

  int width_m;
  int height_m;
  cairo_surface_t* surface_m;
  cairo_surface_t* base_m;
  cairo_surface_t* scratch_m;  // where rectangles are rastered again
  // Bytes held by shape masks; before the items, which give them back.
  std::size_t mask_bytes_m = 0;
  bool keep_masks_m = true;
  Pen pen_m;
  std::map<std::uint64_t, Group> groups_m;
  std::vector<Item> loose_m;        // retained items outside a group
  std::size_t loose_painted_m = 0;  // how many of them a frame has drawn
  std::optional<std::uint64_t> group_key_m;
  std::vector<Item> pending_m;  // the group being laid out
  std::vector<Item> immediate_m;
  std::vector<Item> shown_immediate_m;  // the immediate items of the last frame
  std::vector<Pane_surface> panes_m;
  Damage base_damage_m;
  // Groups laid out since the last frame into an empty place with nothing
  // above them: drawn over the base instead of rastered again.
  std::vector<std::uint64_t> appended_m;
  Damage front_damage_m;
  bool base_whole_m = true;
  bool stale_groups_m = false;  // begin_frame marked groups and panes stale
  bool front_whole_m = true;
  // Text extents by font and text: a layout measures the same lines again.
  std::unordered_map<std::string, Text_extent> extents_m;
  std::unordered_map<std::string, std::shared_ptr<const Glyph_lines>> glyphs_m;
  Font_cache fonts_m;
  Xpm_cache bitmaps_m;
};
