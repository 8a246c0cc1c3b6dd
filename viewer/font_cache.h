// Fonts of the Cairo surface: a QK_Font's name is resolved through
// fontconfig to an installed face ("helvetica", "arial" and "sans" go to
// DejaVu Sans), style bit 0 asks for bold and bit 1 for italic, and the size
// is the em size in device pixels. Metrics are hinted, so that advances are
// whole pixels and what is measured is what is drawn.
#pragma once

#include <cairo.h>

#include <map>
#include <string>
#include <utility>

#include "host/qk_types.h"

struct Text_extent {
  int ascent = 0;
  int descent = 0;
  int width = 0;
};

class Font_cache {
 public:
  static constexpr int max_size = 512;

  Font_cache();
  Font_cache(const Font_cache&) = delete;
  Font_cache& operator=(const Font_cache&) = delete;
  ~Font_cache();

  // The family fontconfig is asked for.
  static std::string family_for_s(const std::string& name);
  // The size used for a requested size (12 when not positive, at most max_size).
  static int effective_size_s(int size);

  // Makes `cr` draw with the font (face, size and the shared font options).
  void select(cairo_t* cr, const QK_Font& font);
  // Ascent and descent of the font, width of the UTF-8 text.
  Text_extent measure(const QK_Font& font, const std::string& utf8);

 private:
  cairo_font_face_t* face(const std::string& family, int style);

  std::map<std::pair<std::string, int>, cairo_font_face_t*> faces_m;
  cairo_font_options_t* options_m;
  cairo_surface_t* measure_surface_m;
  cairo_t* measure_m;
};
