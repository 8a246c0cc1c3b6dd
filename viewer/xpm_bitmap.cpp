#include "viewer/xpm_bitmap.h"

#include <X11/xpm.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/qk_log.h"

namespace {

struct Named_color {
  const char* name;
  unsigned rgb;
};

constexpr std::array<Named_color, 14> named_colors = {{{"black", 0x000000},
                                                       {"white", 0xffffff},
                                                       {"red", 0xff0000},
                                                       {"green", 0x00ff00},
                                                       {"blue", 0x0000ff},
                                                       {"yellow", 0xffff00},
                                                       {"cyan", 0x00ffff},
                                                       {"magenta", 0xff00ff},
                                                       {"gray", 0xbebebe},
                                                       {"grey", 0xbebebe},
                                                       {"orange", 0xffa500},
                                                       {"darkgray", 0xa9a9a9},
                                                       {"lightgray", 0xd3d3d3},
                                                       {"brown", 0xa52a2a}}};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The colour of a table entry: colour, then grey, then monochrome value.
const char* entry_color(const XpmColor& color) {
  for (const char* text : {color.c_color, color.g_color, color.g4_color, color.m_color})
    if (text != nullptr && *text != '\0') return text;
  return nullptr;
}

// Where the values line starts, found the way the picture reader finds it:
// the first string outside comments (whatever else stands before it, the
// array's '{' included or not). npos when there is none.
std::size_t values_line_start(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 2, "/*") == 0) {
      const std::size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) return std::string::npos;
      i = end + 2;
      continue;
    }
    if (text[i] == '"') return i;
    ++i;
  }
  return std::string::npos;
}

// Up to four unsigned decimal numbers at `from`, separated by blanks or
// line breaks, each capped at 2^31; how many were read.
int leading_numbers(const std::string& text, std::size_t from, std::array<long, 4>& numbers) {
  int count = 0;
  std::size_t i = from;
  while (count < 4) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
    if (i >= text.size() || std::isdigit(static_cast<unsigned char>(text[i])) == 0) break;
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i)
      value = std::min(value * 10 + (text[i] - '0'), 1L << 31);
    numbers[static_cast<std::size_t>(count++)] = value;
  }
  return count;
}

bool values_within_limits(const std::array<long, 4>& v) {
  return v[0] <= Xpm_cache::max_side && v[1] <= Xpm_cache::max_side && v[2] <= 65536 && v[3] <= 8;
}

// The values line of an XPM file ("width height colours chars-per-pixel"),
// checked before libXpm allocates anything for the picture. The reader's
// rules for where that line stands have surprised every narrower check
// (comments, the array's brace, a damaged header), so beyond the line it
// would take, no string anywhere in the file may read as values beyond the
// limits: whichever string the reader takes, it cannot allocate more.
bool header_within_limits(const std::string& file) {
  constexpr std::size_t max_file = 16u * 1024u * 1024u;
  std::error_code ignored;
  const auto size = std::filesystem::file_size(file, ignored);
  if (ignored || size > max_file) return false;
  std::ifstream in(file, std::ios::binary);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // Only the current format, announced by its exact header comment: the
  // reader parses other headers by other rules, which this check could not
  // follow.
  if (text.rfind("/* XPM */", 0) != 0) return false;
  const std::size_t quote = values_line_start(text);
  if (quote == std::string::npos) return false;
  std::array<long, 4> v{};
  if (leading_numbers(text, quote + 1, v) != 4 || v[0] <= 0 || v[1] <= 0 || v[2] <= 0 ||
      v[3] <= 0 || !values_within_limits(v))
    return false;
  for (std::size_t q = text.find('"'); q != std::string::npos; q = text.find('"', q + 1))
    if (leading_numbers(text, q + 1, v) == 4 && !values_within_limits(v)) return false;
  return true;
}

}  // namespace

bool Xpm_cache::parse_color_s(const std::string& text, unsigned& argb) {
  std::string key;
  for (const char c : text)
    if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (key == "none") {
    argb = 0;
    return true;
  }
  if (!key.empty() && key[0] == '#') {
    const std::size_t digits = key.size() - 1;
    if (digits != 3 && digits != 6 && digits != 12) return false;
    const std::size_t per = digits / 3;
    unsigned rgb = 0;
    for (std::size_t channel = 0; channel < 3; ++channel) {
      // The first two hex digits of each channel (one digit repeated for #RGB).
      const int high = hex_digit(key[1 + channel * per]);
      const int low = per == 1 ? high : hex_digit(key[2 + channel * per]);
      if (high < 0 || low < 0) return false;
      for (std::size_t k = 0; k < per; ++k)
        if (hex_digit(key[1 + channel * per + k]) < 0) return false;
      rgb = (rgb << 8) | static_cast<unsigned>(high * 16 + low);
    }
    argb = 0xff000000u | rgb;
    return true;
  }
  for (const Named_color& named : named_colors) {
    if (key == named.name) {
      argb = 0xff000000u | named.rgb;
      return true;
    }
  }
  return false;
}

Xpm_cache::~Xpm_cache() {
  for (auto& [file, picture] : pictures_m)
    if (picture != nullptr) cairo_surface_destroy(picture);
}

cairo_surface_t* Xpm_cache::get(const std::string& file) {
  if (const auto it = pictures_m.find(file); it != pictures_m.end()) return it->second;
  cairo_surface_t*& picture = pictures_m[file];
  if (!header_within_limits(file)) {
    qk_logf(qk_log_level::warning, "Xpm_cache::get",
            "Picture %s refused: not an XPM picture within %d x %d pixels.", file.c_str(), max_side,
            max_side);
    return nullptr;
  }
  XpmImage image;
  std::memset(&image, 0, sizeof image);
  std::vector<char> name(file.begin(), file.end());
  name.push_back('\0');
  if (XpmReadFileToXpmImage(name.data(), &image, nullptr) != XpmSuccess) {
    qk_logf(qk_log_level::warning, "Xpm_cache::get", "Cannot read the picture %s.", file.c_str());
    return nullptr;
  }
  const bool usable = image.width > 0 && image.height > 0 && image.width <= max_side &&
                      image.height <= max_side && image.data != nullptr && image.ncolors > 0;
  if (usable) {
    std::vector<unsigned> colors(image.ncolors, 0xff000000u);
    for (unsigned i = 0; i < image.ncolors; ++i) {
      const char* text = entry_color(image.colorTable[i]);
      if (text == nullptr || !parse_color_s(text, colors[i]))
        qk_logf(qk_log_level::warning, "Xpm_cache::get", "Unknown colour in %s; black is used.",
                file.c_str());
    }
    picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width),
                                         static_cast<int>(image.height));
    cairo_surface_flush(picture);
    unsigned char* rows = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (unsigned y = 0; y < image.height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(rows + static_cast<std::ptrdiff_t>(y) * stride);
      for (unsigned x = 0; x < image.width; ++x) {
        const unsigned index = image.data[y * image.width + x];
        // ARGB32 is premultiplied: colours are either opaque or fully clear.
        row[x] = index < image.ncolors ? colors[index] : 0xff000000u;
      }
    }
    cairo_surface_mark_dirty(picture);
  } else {
    qk_logf(qk_log_level::warning, "Xpm_cache::get", "The picture %s has an unusable size.",
            file.c_str());
  }
  XpmFreeXpmImage(&image);
  return picture;
}
