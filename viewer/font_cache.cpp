/*
 * Turns a font request into a Cairo face, size and options, and measures text with that same
 * setup. Both drawing and measuring go through select(), which resolves the family name, fetches
 * or creates the face and applies the shared options, so measured and drawn text agree. Faces are
 * created once for each family and style and kept until the cache is destroyed.
 */
#include "viewer/font_cache.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>

namespace {

constexpr const char* sans_family = "DejaVu Sans";
constexpr int default_size = 12;

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

Font_cache::Font_cache()
    : options_m(cairo_font_options_create()),
      measure_surface_m(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
      measure_m(cairo_create(measure_surface_m)) {
  // Rounded metrics give whole-pixel advances, which measure() relies on when it rounds the width.
  cairo_font_options_set_hint_metrics(options_m, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_antialias(options_m, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options_m, CAIRO_HINT_STYLE_SLIGHT);
}

Font_cache::~Font_cache() {
  // The map holds the reference obtained when each face was created, so it is released here;
  // select() leaves Cairo contexts with references of their own.
  for (auto& [key, face] : faces_m) cairo_font_face_destroy(face);
  cairo_destroy(measure_m);
  cairo_surface_destroy(measure_surface_m);
  cairo_font_options_destroy(options_m);
}

std::string Font_cache::family_for_s(const std::string& name) {
  const std::string key = lower(name);
  // The comparison ignores case, but a name not listed here is returned with its original
  // spelling.
  if (key.empty() || key == "helvetica" || key == "arial" || key == "sans" || key == "swiss")
    return sans_family;
  return name;
}

int Font_cache::effective_size_s(int size) {
  // For example, -3 and 0 give 12, 40 stays 40 and 9000 gives 512.
  return size <= 0 ? default_size : std::min(size, max_size);
}

cairo_font_face_t* Font_cache::face(const std::string& family, int style) {
  // Only the bold and italic bits form the key, so styles 1 and 5 share one face.
  const auto key = std::make_pair(family, style & 3);
  if (const auto it = faces_m.find(key); it != faces_m.end()) return it->second;
  // fontconfig's configuration is the process's and is built on first use:
  // surfaces of panes on several threads resolve their faces one at a time.
  static std::mutex fontconfig_lock;
  // This lock covers fontconfig, not faces_m, which was already searched without it; one
  // Font_cache must therefore stay with one thread at a time.
  std::lock_guard<std::mutex> guard(fontconfig_lock);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, (style & 1) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & 2) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  // Both substitutions must precede FcFontMatch, which expects a pattern completed by the
  // configuration and the defaults.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  cairo_font_face_t* created =
      cairo_ft_font_face_create_for_pattern(match != nullptr ? match : pattern);
  // The Cairo face keeps what it needs of the pattern, so both patterns can be released here.
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  faces_m.emplace(key, created);
  return created;
}

void Font_cache::select(cairo_t* cr, const QK_Font& font) {
  cairo_set_font_face(cr, face(family_for_s(font.name_m), font.style_m));
  cairo_set_font_size(cr, effective_size_s(font.size_m));
  cairo_set_font_options(cr, options_m);
}

Text_extent Font_cache::measure(const QK_Font& font, const std::string& utf8) {
  select(measure_m, font);
  cairo_font_extents_t font_extents;
  cairo_font_extents(measure_m, &font_extents);
  cairo_text_extents_t text_extents;
  cairo_text_extents(measure_m, utf8.c_str(), &text_extents);
  Text_extent extent;
  // The small subtraction absorbs rounding noise: 11.0000001 stays 11, while 11.2 still becomes
  // 12.
  extent.ascent = static_cast<int>(std::ceil(font_extents.ascent - 1e-6));
  extent.descent = static_cast<int>(std::ceil(font_extents.descent - 1e-6));
  // The advance, unlike the inked width, counts leading and trailing spaces.
  extent.width = static_cast<int>(std::lround(text_extents.x_advance));
  return extent;
}

// fontconfig's configuration parser loses a few bytes once per process
// (inside FcInitLoadConfigAndFonts); that is not ours to free, so the leak
// checker of sanitized builds is told to ignore allocations made there.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
