// Plug-in pictures on several threads at once (one thread per pane): each
// records pictures through libEMF, whose object tables are process-wide,
// stores and reads them back, and plays them on a Cairo surface of its own.
// Meant for the ThreadSanitizer run as much as for its own checks.
#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plugin/metafile_dc.h"
#include "plugin/picture_storage.h"
#include "plugin/setup_device_context.h"
#include "viewer/emf_playback.h"

// The texts of pictures reach fontconfig through librsvg and pango, whose
// own locking (glib's, and pango's font loading thread) ThreadSanitizer
// cannot see in the uninstrumented system libraries, nor glib's type lock
// taken inside the player's. Our own state (libEMF's tables, the open
// recordings, the player) is still checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libfontconfig.so.1\n"
         "called_from_lib:libglib-2.0.so.0\n"
         "called_from_lib:libpangoft2-1.0.so.0\n"
         "race:libfontconfig.so.1\n"
         "race:libpangoft2-1.0.so.0\n"
         "deadlock:libgobject-2.0.so.0\n";
}

namespace {

constexpr int rounds = 30;

// Records a cross at `at`, stores and reads it back, plays it; false when a
// step fails.
bool record_store_play(int at, cairo_t* cr) {
  const RECT frame = frame_of_pixels(reference_dc(), 0, 0, 63, 63);
  HDC dc = create_enh_metafile(reference_dc(), &frame);
  if (dc == nullptr) return false;
  dc->SelectPen(make_colorref(255, 255, 0), at % 3, Device_context::ps_solid);
  dc->MoveTo(at, 10);
  dc->LineTo(at, 50);
  dc->SelectFont(-10, 400, "DejaVu Sans");
  dc->TextOut(2, 60, std::to_string(at));
  const Enh_metafile_ptr recorded(close_enh_metafile(dc));
  if (recorded == nullptr) return false;
  const Stored_picture stored = encode_picture(recorded->bits);
  std::vector<std::uint8_t> bits;
  std::string why;
  if (!decode_picture(stored.text, stored.length, bits, why) || bits != recorded->bits)
    return false;
  const Enh_metafile_ptr restored(set_enh_metafile_bits(bits.size(), bits.data()));
  const auto playback = Emf_playback::make(restored.get(), {0, 0, 63, 63});
  if (playback == nullptr) return false;
  playback->paint(cr);
  return true;
}

TEST(Plugin_pictures, PanesRecordAndPlayPicturesAtTheSameTime) {
  std::atomic<int> failures{0};
  std::vector<std::thread> panes;
  for (int pane = 0; pane < 3; ++pane) {
    panes.emplace_back([pane, &failures] {
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 64, 64);
      cairo_t* cr = cairo_create(surface);
      for (int i = 0; i < rounds; ++i)
        if (!record_store_play(5 + (pane * rounds + i) % 50, cr)) ++failures;
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    });
  }
  for (std::thread& t : panes) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
