// The drawing surface of one view pane. Retained calls (add_*) come from an
// overlay's layout and join the pane's rendering; immediate calls (draw_*)
// come from an active overlay's draw() and are removed by refresh(). While a
// clip rectangle is set, coordinates are relative to its upper-left corner.
// Every operation has a harmless default so a surface overrides what it has.
#pragma once

#include <string>

#include "host/qk_types.h"

// Opaque handles of the enhanced-metafile and device-context layers.
struct Enh_metafile;
using HENHMETAFILE = Enh_metafile*;
struct Device_context;
using HDC = Device_context*;
struct RECT {
  long left = 0;
  long top = 0;
  long right = 0;
  long bottom = 0;
};

class Image_display {
 public:
  virtual ~Image_display() = default;

  virtual void refresh() {}
  virtual void get_size(int& width, int& height) {
    width = 0;
    height = 0;
  }
  virtual void reset_area(int /*x*/, int /*y*/, int /*width*/, int /*height*/) {}

  virtual void draw_line(const QK_Line& /*line*/) {}
  virtual void add_line(const QK_Line& /*line*/) {}
  virtual void draw_rectangle(const QK_Rectangle& /*rect*/, int /*filled*/) {}
  virtual void add_rectangle(const QK_Rectangle& /*rect*/, int /*filled*/) {}
  virtual void draw_ellipse(const QK_Ellipse& /*ellipse*/, int /*filled*/) {}
  virtual void add_ellipse(const QK_Ellipse& /*ellipse*/, int /*filled*/) {}
  virtual void draw_string(const QK_String& /*text*/, int /*mode*/, int /*option*/ = 0) {}
  virtual void add_string(const QK_String& /*text*/, int /*mode*/, int /*option*/ = 0) {}
  virtual void add_arc(const QK_Arc& /*arc*/, int /*mode*/) {}
  virtual void add_bitmap(const std::string& /*file*/, const QK_Rectangle& /*dest*/) {}
  // Non-zero when the bitmap file is usable; gives its size.
  virtual int get_bitmap_size(const std::string& /*file*/, int& width, int& height) {
    width = 0;
    height = 0;
    return 0;
  }
  // The surface copies the metafile: the caller deletes it afterwards.
  virtual void draw_enh_metafile(HENHMETAFILE /*metafile*/, const RECT* /*dest*/) {}
  virtual void add_enh_metafile(HENHMETAFILE /*metafile*/, const RECT* /*dest*/) {}

  // Line height = ascent + descent.
  virtual void get_string_extent(const QK_String& /*text*/, int& ascent, int& descent, int& width) {
    ascent = 0;
    descent = 0;
    width = 0;
  }

  virtual void set_color(const std::string& /*color*/) {}
  virtual void set_line_width(int /*width*/) {}
  virtual void set_line_style(int /*style*/) {}  // 0 solid; 1, 2 broken
  virtual void set_clip_rect(const QK_Rectangle& /*rect*/) {}
  virtual void reset_clip() {}
  virtual HDC get_dc() { return nullptr; }

  // The description of the display device the surface renders to: a
  // validity flag, the device's mode list (a second mode of 4 marks a
  // high-resolution display) and its size in pixels (0 when not known).
  // Null when the host has none.
  struct Device_info {
    static constexpr int max_modes = 8;
    int valid_m = 0;
    int mode_count_m = 0;
    int modes_m[max_modes] = {};
    int display_size_m = 0;
  };
  virtual const Device_info* get_device_info() { return nullptr; }
};
