// The real Cairo surface, as a pane draws on it: a pane image of any size
// and place, then any sequence of drawing calls with any coordinates, pens,
// clips and texts (Windows-1252 bytes turned into UTF-8, font names and
// styles for the font selection, long and odd strings, patient names with
// escape sequences, bytes that are not UTF-8), text measured and everything
// rendered and encoded as a PNG. Never a crash, an out-of-bounds access or
// an unbounded allocation.
//
// Input: the pane image (place, size and grey bytes), then operations, each a
// code byte and its arguments.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_log.h"
#include "host/qk_types.h"
#include "viewer/cairo_display.h"
#include "viewer/output_files.h"

namespace {

constexpr int surface_width = 96;
constexpr int surface_height = 64;
constexpr std::size_t max_operations = 64;
constexpr std::size_t max_text = 300;
constexpr std::size_t max_font_name = 40;

// The operations' arguments.
class Input : public Fuzz_input {
 public:
  using Fuzz_input::Fuzz_input;
  // Mostly small values around the surface, sometimes anything.
  int coordinate() {
    const std::uint8_t kind = byte();
    if (kind < 0xF0) return static_cast<std::int8_t>(byte()) + (kind & 0x7F);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return static_cast<int>(v);
  }
  std::string text(std::size_t limit) {
    const std::size_t n = byte() % (limit + 1);
    std::string s;
    for (std::size_t i = 0; i < n && !empty(); ++i) s += static_cast<char>(byte());
    return s;
  }
  QK_Point point() {
    const int x = coordinate();
    return QK_Point(x, coordinate());
  }
};

// Fonts the pane text asks for, and names no system has.
const char* const font_names[] = {"helvetica", "courier",    "times",     "DejaVu Sans",
                                  "Arial",     "sans-serif", "monospace", ""};

QK_String read_string(Input& in) {
  QK_String s;
  s.position_m = in.point();
  s.attribute_m = in.byte();
  const std::uint8_t font = in.byte();
  s.font_m.name_m = font < 0xF0 ? font_names[font % std::size(font_names)] : in.text(max_font_name);
  const std::uint8_t size = in.byte();
  s.font_m.size_m = size < 0xF8 ? size % 72 : in.coordinate();
  s.font_m.style_m = in.byte() % 8;
  s.text_m = in.text(max_text);
  return s;
}

QK_Rectangle read_rectangle(Input& in) {
  const QK_Point a = in.point();
  return QK_Rectangle(a, in.point());
}

void draw(Cairo_display& display, Input& in) {
  static const char* const colours[] = {"#ffffff", "#000000", "#ff0000", "#00ff00", "#12345"};
  switch (in.byte() % 19) {
    case 0: {
      const std::uint8_t c = in.byte();
      display.set_color(c < 0xF0 ? colours[c % std::size(colours)] : in.text(16));
      break;
    }
    case 1:
      display.set_line_width(static_cast<std::int8_t>(in.byte()));
      break;
    case 2:
      display.set_line_style(in.byte() % 4);
      break;
    case 3:
      display.set_clip_rect(read_rectangle(in));
      break;
    case 4:
      display.reset_clip();
      break;
    case 5: {
      const QK_Point a = in.point();
      display.add_line(QK_Line(a, in.point()));
      break;
    }
    case 6: {
      const QK_Point a = in.point();
      display.draw_line(QK_Line(a, in.point()));
      break;
    }
    case 7:
      display.add_rectangle(read_rectangle(in), in.byte() & 1);
      break;
    case 8:
      display.draw_rectangle(read_rectangle(in), in.byte() & 1);
      break;
    case 9: {
      QK_Ellipse e;
      e.center_m = in.point();
      e.x_radius_m = in.coordinate();
      e.y_radius_m = in.coordinate();
      display.add_ellipse(e, in.byte() & 1);
      break;
    }
    case 10: {
      QK_Arc arc;
      arc.center_m = in.point();
      arc.radius_m = in.coordinate();
      arc.start_angle_m = static_cast<std::int8_t>(in.byte()) * 7.5;
      arc.end_angle_m = static_cast<std::int8_t>(in.byte()) * 7.5;
      display.add_arc(arc, in.byte() % 3);
      break;
    }
    case 11:
    case 12: {
      const QK_String s = read_string(in);
      display.add_string(s, in.byte() % 4, in.byte() % 4);
      break;
    }
    case 13: {
      const QK_String s = read_string(in);
      display.draw_string(s, in.byte() % 4, in.byte() % 4);
      break;
    }
    case 14: {
      int ascent = 0;
      int descent = 0;
      int width = 0;
      display.get_string_extent(read_string(in), ascent, descent, width);
      if (ascent < 0 || descent < 0 || width < 0) fuzz_fail("a negative text extent");
      break;
    }
    case 15:
      display.refresh();
      break;
    case 16:
      display.begin_frame();
      break;
    case 17: {
      const int x = in.coordinate();
      const int y = in.coordinate();
      const int w = in.byte() % 40;
      const int h = in.byte() % 40;
      std::vector<std::uint8_t> grey(static_cast<std::size_t>(w) * h);
      for (std::uint8_t& g : grey) g = in.byte();
      display.put_pane_image(x, y, w, h, std::move(grey));
      break;
    }
    default:
      display.add_bitmap(in.text(24), read_rectangle(in));
      break;
  }
}

// The PNG goes to an in-memory file.
int png_file() {
  static const int fd = memfd_create("fuzz_png", 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  Cairo_display display(surface_width, surface_height);
  display.begin_frame();
  for (std::size_t i = 0; i < max_operations && !in.empty(); ++i) draw(display, in);

  cairo_surface_t* surface = display.render();
  if (cairo_image_surface_get_width(surface) != surface_width ||
      cairo_image_surface_get_height(surface) != surface_height)
    fuzz_fail("the surface changed size");
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned sum = 0;
  for (int i = 0; i < stride * surface_height; ++i) sum += pixels[i];
  (void)sum;

  const int fd = png_file();
  if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) fuzz_fail("no PNG file");
  Output_stream out(system_file_io(), fd);
  std::string error;
  if (!display.write_png(out, error)) fuzz_fail("the PNG could not be written");
  return 0;
}
