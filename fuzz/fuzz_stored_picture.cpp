// Stored plug-in pictures, from the record's text to the surface: the
// "len" and "emf" of a record decoded and inflated, or a picture's bytes
// themselves stored and read back, then checked as a metafile, played on
// a Cairo surface through the metafile player (libemf2svg, librsvg), and
// played into a recording the way a restored overlay shows it.
//
// Input: the first byte chooses the form. Even: the rest is a picture's
// bytes, which must come back unchanged from their stored form. Odd: the
// first line of the rest is "len", the others the "emf" text.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_log.h"
#include "host/tagparse.h"
#include "plugin/enh_metafile.h"
#include "plugin/metafile_dc.h"
#include "plugin/picture_storage.h"
#include "plugin/setup_device_context.h"
#include "viewer/emf_playback.h"

// Texts reach the font libraries through librsvg: fontconfig and pango keep
// the patterns of every font they prepared, out of reach of the leak
// checker. That is not the viewer's to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpango\n";
}

namespace {

constexpr int surface_width = 96;
constexpr int surface_height = 64;

void play(const std::vector<std::uint8_t>& bits) {
  const Enh_metafile_ptr picture(set_enh_metafile_bits(bits.size(), bits.data()));
  if (picture == nullptr) return;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, surface_width, surface_height);
  cairo_t* cr = cairo_create(surface);
  if (auto playback =
          Emf_playback::make(picture.get(), {0, 0, surface_width - 1, surface_height - 1}))
    playback->paint(cr);

  // As a restored overlay shows it: over the image, through a world
  // transform, in the recording of a viewport.
  const RECT frame = frame_of_pixels(reference_dc(), 4, 4, surface_width - 5, surface_height - 5);
  HDC dc = create_enh_metafile(reference_dc(), &frame);
  if (dc != nullptr) {
    XFORM world;
    world.eM11 = 1.5F;
    world.eM22 = 0.75F;
    world.eDx = 4.0F;
    world.eDy = 4.0F;
    dc->SetWorldTransform(world);
    const RECT image{0, 0, 64, 48};
    play_enh_metafile(dc, picture.get(), &image);
    const Enh_metafile_ptr shown(close_enh_metafile(dc));
    if (shown != nullptr) {
      if (auto playback =
              Emf_playback::make(shown.get(), {4, 4, surface_width - 5, surface_height - 5}))
        playback->paint(cr);
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_silence_logging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> bits;
  std::string why;
  if (data[0] % 2 == 0) {
    const std::vector<std::uint8_t> picture(data + 1, data + size);
    const Stored_picture stored = encode_picture(picture);
    if (!decode_picture(stored.text, stored.length, bits, why) || bits != picture) {
      std::fprintf(stderr, "a stored picture does not read back: %s\n", why.c_str());
      std::abort();
    }
  } else {
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t line = rest.find('\n');
    const std::string len(rest.substr(0, line));
    const std::string_view emf = line == std::string_view::npos ? "" : rest.substr(line + 1);
    if (!decode_picture(emf, str2int(len), bits, why)) return 0;
  }
  play(bits);
  return 0;
}
