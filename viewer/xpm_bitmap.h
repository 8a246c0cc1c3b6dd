// XPM pictures read with libXpm (no X display needed) into Cairo image
// surfaces, cached by file name. Colours may be "#RGB", "#RRGGBB",
// "#RRRRGGGGBBBB", "None" (transparent) or one of the usual colour names.
#pragma once

#include <cairo.h>

#include <map>
#include <string>

class Xpm_cache {
 public:
  static constexpr int max_side = 4096;

  Xpm_cache() = default;
  Xpm_cache(const Xpm_cache&) = delete;
  Xpm_cache& operator=(const Xpm_cache&) = delete;
  ~Xpm_cache();

  // The picture (owned by the cache), or null when the file cannot be read.
  cairo_surface_t* get(const std::string& file);

  // A colour text of an XPM colour table as 0xAARRGGBB; false when unknown.
  static bool parse_color_s(const std::string& text, unsigned& argb);

 private:
  std::map<std::string, cairo_surface_t*> pictures_m;  // null: could not be read
};
