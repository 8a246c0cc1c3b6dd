/*
 * Shows a bitmap with a shadowed caption beneath it whenever set() is given a surface. The
 * constructors supply the file and the text; set() measures both, shortens a caption that is wider
 * than the viewport, asks the virtual get_positions() for the two places and draws there, clipped
 * to the viewport. A derived class can therefore move both by overriding get_positions() alone. An
 * empty bitmap_file_m ends set() before anything is drawn, the caption included.
 */
#include "cad/icon_overlay.h"

#include "cad/cad_bitmap_files.h"
#include "cad/caption_text.h"
#include "host/image_display.h"
#include "host/tagparse.h"
#include "overlay/drawing_sink.h"
#include "overlay/overlay_registry.h"
#include "overlay/shadowed_text.h"

QK_REGISTER_OVERLAY("icon", Icon_overlay)

namespace {

constexpr int caption_size = 12;
constexpr int caption_style = 1;  // bold
constexpr const char* caption_color = "#FFFFFF";
constexpr std::size_t ellipsis_room = 3;
// The bitmap stands this far above the caption's ascent.
constexpr int caption_gap = 2;

// A null config and a missing key both give "", since a std::string must not be built from a null
// pointer.
std::string config_text(const Tagparse* config, const char* key) {
  const char* value = config != nullptr ? config->tag_value(key) : nullptr;
  return value != nullptr ? value : "";
}

}  // namespace

Icon_overlay::Icon_overlay(Image_view* view, std::string bitmap_file, std::string text)
    : QK_Overlay(view, nullptr), bitmap_file_m(std::move(bitmap_file)), text_m(std::move(text)) {}

Icon_overlay::Icon_overlay(Image_view* view, Tagparse* config)
    : QK_Overlay(view, config), text_m(config_text(config, "text")) {
  const std::string bitmap = config_text(config, "bitmap");
  // An absent name must leave the file empty, so that set() stops early instead of asking for the
  // bare folder.
  if (!bitmap.empty()) bitmap_file_m = icon_file_path(app_m, bitmap);
}

int Icon_overlay::pick_test(int, int) { return 0; }
void Icon_overlay::draw() {}
void Icon_overlay::save_state(Pipe_overlay*) const {}
void Icon_overlay::restore_state(Pipe_overlay*) {}
int Icon_overlay::is_completely_created() const { return 0; }

void Icon_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  store_layout(surface, x, y, width, height);
  if (surface == nullptr || bitmap_file_m.empty()) return;
  int bitmap_width = 0;
  int bitmap_height = 0;
  if (surface->get_bitmap_size(bitmap_file_m, bitmap_width, bitmap_height) == 0) {
    bitmap_file_m.clear();  // not asked again
    return;
  }
  const Drawing_sink sink(*surface, Draw_mode::retained);
  sink.set_clip_rect(viewport_clip_rect());

  QK_String caption(text_m);
  caption.font_m = QK_Font{"helvetica", caption_size, caption_style};
  int ascent = 0;
  int descent = 0;
  int text_width = 0;
  surface->get_string_extent(caption, ascent, descent, text_width);
  if (text_width > width) {
    // Cut in proportion to the overflow, once.
    const std::size_t length = caption_length(text_m);
    // With a viewport 100 wide and a 20-character caption measuring 200, fit is 100 * 20 / 200 =
    // 10, so 7 characters and "..." remain. At a fit of 3 or less the dots would take all the
    // room, so the bare prefix is used.
    const long long fit =
        static_cast<long long>(width > 0 ? width : 0) * static_cast<long long>(length) / text_width;
    const auto n = static_cast<std::size_t>(fit);
    caption.text_m = n > ellipsis_room ? caption_prefix(text_m, n - ellipsis_room) + "..."
                                       : caption_prefix(text_m, n);
    // The shortened caption is measured again because get_positions() centres it by its width.
    surface->get_string_extent(caption, ascent, descent, text_width);
  }

  int text_x = 0;
  int text_y = 0;
  int bitmap_x = 0;
  int bitmap_y = 0;
  get_positions(width, height, bitmap_width, bitmap_height, text_width, ascent, descent, text_x,
                text_y, bitmap_x, bitmap_y);
  caption.position_m = QK_Point(text_x, text_y);
  draw_shadowed_text(sink, caption, caption_color);
  surface->add_bitmap(bitmap_file_m, QK_Rectangle(bitmap_x, bitmap_y, bitmap_x + bitmap_width,
                                                  bitmap_y + bitmap_height));
  sink.reset_clip();
}

void Icon_overlay::get_positions(int width, int height, int bitmap_width, int bitmap_height,
                                 int text_width, int ascent, int /*descent*/, int& text_x,
                                 int& text_y, int& bitmap_x, int& bitmap_y) {
  text_x = (width - text_width) / 2;
  text_y = height / 2;
  bitmap_x = (width - bitmap_width) / 2;
  // In a height of 100, with a bitmap 20 high and an ascent of 9, the baseline is at 50 and the
  // bitmap runs from 19 to 39, two above the caption's top at 41.
  bitmap_y = height / 2 - bitmap_height - ascent - caption_gap;
}
