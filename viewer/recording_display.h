// A drawing surface that records every call with its arguments, so tests
// can check exact drawing sequences. Retained calls (add_*) and immediate
// calls (draw_*) are also kept in two lists together with the colour, line
// width, style and clip in force; refresh() clears the immediate list.
// As a frame surface of Viewer_view, each full repaint (begin_frame) starts
// both lists afresh; between full repaints the retained list is kept in the
// view's groups (one per overlay), and retained() shows the groups in key
// order followed by the retained calls made outside a group. The call list
// keeps everything, and pane pictures are not recorded.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/image_display.h"
#include "viewer/frame_surface.h"

class Recording_display : public Image_display, public Frame_surface {
 public:
  Recording_display(int width = 512, int height = 512) : width_m(width), height_m(height) {}

  void refresh() override;
  void get_size(int& width, int& height) override;
  void reset_area(int x, int y, int width, int height) override;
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
  // Metafile calls: "add_enh_metafile 30,40 429,339 812 bytes" (the
  // rectangle and the picture's size); the device is the library's screen.
  void draw_enh_metafile(HENHMETAFILE metafile, const RECT* dest) override;
  void add_enh_metafile(HENHMETAFILE metafile, const RECT* dest) override;
  HDC get_dc() override;
  // Fixed metrics: ascent = size * 3 / 4, descent = size / 4, and each byte
  // (size + 1) / 2 wide, so tests can work layouts out by hand.
  void get_string_extent(const QK_String& text, int& ascent, int& descent, int& width) override;
  void set_color(const std::string& color) override;
  void set_line_width(int width) override;
  void set_line_style(int style) override;
  void set_clip_rect(const QK_Rectangle& rect) override;
  void reset_clip() override;

  // Frame_surface.
  void begin_frame() override;
  void put_pane_image(int /*x*/, int /*y*/, int /*width*/, int /*height*/,
                      std::vector<std::uint8_t> /*grey*/) override {}
  void put_pane_picture(int /*x*/, int /*y*/, const Pane_picture& /*picture*/) override {}
  bool keeps_retained_groups() const override { return true; }
  void begin_retained_group(std::uint64_t key) override;
  void end_retained_group() override;
  void drop_retained_group(std::uint64_t key) override;
  void drop_loose_retained() override;

  // Every call in order, e.g. "set_color #000000", "add_line 10,20 30,40".
  const std::vector<std::string>& calls() const { return calls_m; }
  // Drawing calls with the state in force, e.g. "add_line 10,20 30,40 #ffffff w1 s0".
  const std::vector<std::string>& retained() const { return retained_m; }
  const std::vector<std::string>& immediate() const { return immediate_m; }
  int refresh_count() const { return refresh_count_m; }
  void clear();

  // Bitmaps that get_bitmap_size reports as usable, with their size.
  void add_known_bitmap(const std::string& file, int width, int height);

  static std::string format(const QK_Point& p);
  static std::string format(const QK_Line& line);
  static std::string format(const QK_Rectangle& rect);
  static std::string format(const QK_Ellipse& ellipse);
  static std::string format(const QK_String& text);

 private:
  void record(const std::string& call);
  void record_drawing(bool retained, const std::string& call);
  void join_retained();

  int width_m;
  int height_m;
  std::string color_m = "#ffffff";
  int line_width_m = 1;
  int line_style_m = 0;
  std::optional<QK_Rectangle> clip_m;
  std::vector<std::string> calls_m;
  std::map<std::uint64_t, std::vector<std::string>> groups_m;
  std::vector<std::string> loose_m;      // retained calls outside a group
  std::optional<std::uint64_t> group_m;  // the group being replaced
  std::vector<std::string> pending_m;    // its new calls
  std::vector<std::string> retained_m;   // groups and loose calls, joined
  std::vector<std::string> immediate_m;
  std::vector<std::pair<std::string, std::pair<int, int>>> bitmaps_m;
  int refresh_count_m = 0;
};
