/*
 * Draws one pane's status icons from a configuration that all bars of the process share. create()
 * loads that configuration under a lock, and the layout and drawing methods read it without one
 * after an acquire load of `configured`. get_height() picks the icon size for the pane and keeps
 * it in icon_size_m, which display() uses to choose pictures, so the height has to be asked for
 * before drawing.
 */
#include "info/bitmap_bar.h"

#include <atomic>
#include <mutex>

#include "host/image_display.h"
#include "host/qk_assert.h"
#include "host/qk_log.h"
#include "info/fontsize.h"

namespace {

constexpr int icon_gap = 4;     // pixels between icons and above them
constexpr int bar_padding = 8;  // the bar is this much taller than its icons

// The configuration of every bar. It is written once, under the lock, by
// the first create(); afterwards it only is read, so readers that have seen
// `configured` need no lock (panes may run on threads of their own).
struct Shared_bar_configuration {
  std::mutex lock;
  std::atomic<bool> configured{false};
  Bitmap_bar_configuration config;
};

Shared_bar_configuration& shared() {
  static Shared_bar_configuration instance;
  return instance;
}

constexpr std::string_view where_create = "Bitmap_bar::create";
constexpr std::string_view where_display = "Bitmap_bar::display";

}  // namespace

Bitmap_bar::Bitmap_bar(Image_view* view, int pane, Tagparse* config)
    : QK_Overlay(view, config), pane_m(pane) {}

int Bitmap_bar::pick(int /*x*/, int /*y*/) { return 0; }

int Bitmap_bar::create() {
  Shared_bar_configuration& s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  // Relaxed is enough here, because the mutex already orders this load after the store of an
  // earlier create().
  if (!s.configured.load(std::memory_order_relaxed)) {
    QK_PRECONDITION(config_m != nullptr, "config_m");
    s.config = Bitmap_bar_configuration{};
    read_bitmap_bar_configuration(config_m, s.config, where_create);
    // A failed reading is not tried again.
    s.configured.store(true, std::memory_order_release);
  }
  return s.config.bitmaps.empty() ? 0 : 1;
}

// Readers walk the icon list without taking the lock, so no bar may be drawing or measuring during
// this call.
void Bitmap_bar::forget_configuration_s() {
  Shared_bar_configuration& s = shared();
  std::lock_guard<std::mutex> guard(s.lock);
  s.config = Bitmap_bar_configuration{};
  s.configured.store(false, std::memory_order_release);
}

void Bitmap_bar::get_position(POSITION& position, ALIGNMENT& alignment) const {
  const Shared_bar_configuration& s = shared();
  if (!s.configured.load(std::memory_order_acquire)) {
    position = NONE;
    alignment = EDGE;
    return;
  }
  // The casts rely on the enumerators having the same numbers as the configuration: 0 to 3 for the
  // corners, 4 for none.
  position = static_cast<POSITION>(s.config.position);
  alignment = static_cast<ALIGNMENT>(s.config.alignment);
}

int Bitmap_bar::anyone_visible() {
  const Shared_bar_configuration& s = shared();
  if (!s.configured.load(std::memory_order_acquire)) return 0;
  for (const Bitmap& icon : s.config.bitmaps)
    if (is_active(icon) != 0) return 1;
  return 0;
}

void Bitmap_bar::get_height(int size, int& height, int only_if_visible) {
  // Tested before the cached size, since icons can turn on or off while the pane size stays the
  // same.
  if (only_if_visible != 0 && anyone_visible() == 0) {
    height = 0;
    return;
  }
  const int highres = is_highres_display(output_m);
  if (size == height_key_m && highres == height_highres_m) {
    height = icon_size_m + bar_padding;
    return;
  }
  const int f = get_fontsize("large", size, highres);
  int icon_size = 0;
  const Shared_bar_configuration& s = shared();
  if (s.configured.load(std::memory_order_acquire)) {
    // The tallest choice sets the bar: with 16 and 24 chosen, the height is 24 + 8 = 32, leaving 4
    // pixels above and below the larger icon.
    for (const Bitmap& icon : s.config.bitmaps)
      icon_size = std::max(icon_size, nearest_icon_size(icon.sizes, f));
  }
  height_key_m = size;
  height_highres_m = highres;
  icon_size_m = icon_size;
  height = icon_size + bar_padding;
}

void Bitmap_bar::warn_once(const std::string& message) {
  // insert() reports true only for a message not yet in the set, so a repeated one is dropped.
  if (reported_m.insert(message).second) qk_log(qk_log_level::warning, where_display, message);
}

void Bitmap_bar::display(Image_display* surface, int x, int y, int width, int height) {
  QK_REQUIRE_OR_RETURN(im_view_m != nullptr, "im_view_m");
  const Shared_bar_configuration& s = shared();
  if (surface == nullptr || !s.configured.load(std::memory_order_acquire)) return;
  output_m = surface;
  surface->set_clip_rect(QK_Rectangle(x, y, x + width, y + height));
  const POSITION position =
      dynamic_position_m != NONE ? dynamic_position_m : static_cast<POSITION>(s.config.position);
  const bool left = position == UPPER_LEFT || position == LOWER_LEFT;
  // Left bars grow rightward from 0, right bars leftward from the width, so there the first
  // configured icon is the outermost. With width 200 and 24-pixel icons, the first spans 172 to
  // 196 and the second 144 to 168.
  int cursor = left ? 0 : width;
  for (const Bitmap& icon : s.config.bitmaps) {
    const bool active = is_active(icon) != 0;
    if (!active && icon.inactive.empty()) continue;  // takes no room
    int size = 0;
    // Sizes ascend, so the last match is the largest that fits the bar.
    for (int candidate : icon.sizes)
      if (candidate <= icon_size_m) size = candidate;
    const std::string file =
        icon_file_name(s.config.folder, active ? icon.active : icon.inactive, size);
    int w = 0;
    int h = 0;
    // Without a measured size the icon still takes a square of the chosen size, which keeps its
    // place in the row.
    if (surface->get_bitmap_size(file, w, h) == 0) {
      warn_once("Failed to load bitmap: " + file);
      w = h = size;
    }
    if (left) {
      cursor += icon_gap;
    } else {
      cursor -= w + icon_gap;
    }
    surface->add_bitmap(file, QK_Rectangle(cursor, icon_gap, cursor + w, h + icon_gap));
    if (left) cursor += w;
  }
  surface->reset_clip();
}
