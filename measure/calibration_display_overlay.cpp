/*
 * Shows a movable warning text while the stored calibration of the view differs from the image's
 * own pixel size. set() creates the text once, chooses its font size and finds its anchor: the
 * recorded fractions or the configured default the first time, the rescaled anchor after that.
 * manually_calibrated() gates layout, drawing and picking. Both set() and draw() go through
 * clamp_and_record(), which keeps the text in the pane and writes its place back to the
 * calibration store, where a later first layout finds it.
 */
#include "measure/calibration_display_overlay.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "host/application.h"
#include "host/calibration_store.h"
#include "host/image_display.h"
#include "host/image_pipeline.h"
#include "host/image_view.h"
#include "host/qk_log.h"
#include "host/view_container.h"
#include "info/fontsize.h"
#include "overlay/app_text.h"
#include "overlay/overlay_registry.h"

QK_REGISTER_OVERLAY("calibration_display", Calibration_display_overlay)

namespace {

constexpr int default_font_size = 12;

// A fraction from the configuration: finite and within the pane.
float usable_fraction(float value, float fallback) {
  return std::isfinite(value) ? std::clamp(value, 0.0F, 1.0F) : fallback;
}

int to_int(double v) {
  // Casting NaN or an out-of-range double to int is undefined, so non-finite values become 0 and
  // the rest are clamped first.
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(
      std::clamp(v, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

}  // namespace

Calibration_display_overlay::Calibration_display_overlay(Image_view* view, Tagparse* config)
    : Never_stored<Annotation_overlay>(view, config) {
  always_visible_m = 1;
  const char* position = app_m != nullptr
                             ? app_m->get_config_value("calibration_overlay.default_position", 0)
                             : nullptr;
  float x = default_x_m;
  float y = default_y_m;
  // One number is enough: "0.2" sets only the horizontal fraction and y keeps its default, while
  // "0.2:0.8" sets both. Numbers beyond 0 to 1 are clamped.
  if (position != nullptr && std::sscanf(position, "%f:%f", &x, &y) >= 1) {
    default_x_m = usable_fraction(x, default_x_m);
    default_y_m = usable_fraction(y, default_y_m);
  }
}

int Calibration_display_overlay::manually_calibrated() const {
  if (im_view_m == nullptr || im_view_m->allow_manual_calibration() == 0) return 0;
  const Calibration_store* store = im_view_m->get_calibration_store();
  double x = 0.0;
  double y = 0.0;
  if (store == nullptr || store->get_calibration(x, y) == 0) return 0;
  const Image_pipeline* pipe = im_view_m->get_current_pipe();
  double ox = 0.0;
  double oy = 0.0;
  // With a calibration in the store but no original size to compare it to, the image counts as
  // recalibrated.
  if (pipe == nullptr || pipe->get_original_pixel_size(ox, oy) == 0) return 1;
  return std::fabs(x - ox) >= spacing_tolerance || std::fabs(y - oy) >= spacing_tolerance ? 1 : 0;
}

int Calibration_display_overlay::get_fontsize(int area) {
  const Display_set* display_set = im_view_m != nullptr ? im_view_m->get_display_set() : nullptr;
  const int preferred =
      display_set != nullptr ? display_set->get_default_font_size() : default_font_size;
  return std::max(::get_fontsize("large", area, output_m), preferred);
}

void Calibration_display_overlay::clamp_and_record(int width, int height) {
  int ascent = 0;
  int descent = 0;
  int text_width = 0;
  if (output_m != nullptr && !strings_m.empty())
    output_m->get_string_extent(*strings_m.front(), ascent, descent, text_width);
  QK_Point& p = origin_m;
  // The right and bottom limits come first so that the left and top ones win when the text does
  // not fit: a 140 pixel text in a 100 pixel pane goes to -40 and then to 0. y is the baseline,
  // hence the ascent above it and the descent below.
  if (p.x_m > width - text_width) p.x_m = width - text_width;
  if (p.x_m < 0) p.x_m = 0;
  if (p.y_m > height - descent) p.y_m = height - descent;
  if (p.y_m < ascent) p.y_m = ascent;
  Calibration_store* store = im_view_m != nullptr ? im_view_m->get_calibration_store() : nullptr;
  // A pane without size has no place to record.
  if (store != nullptr && width > 0 && height > 0)
    store->set_warning_position(static_cast<double>(p.x_m) / width,
                                static_cast<double>(p.y_m) / height);
}

void Calibration_display_overlay::set(Image_display* surface, int x, int y, int width, int height) {
  // The former surface has to be noted before output_m is replaced; together with the old size it
  // decides the scale factors below.
  const bool had_surface = output_m != nullptr;
  const int old_width = viewport_width_m;
  const int old_height = viewport_height_m;
  output_m = surface;
  // The text is created once and ahead of the early returns, since strings_m.front() is used below
  // without a check for an empty list.
  if (created_m == 0) {
    QK_String text(localize_text(app_m, "Warning! Image recalibrated."));
    text.font_m = QK_Font{"helvetica", default_font_size, 0};
    create(text, 0, 0, 0);
    picked_m = 0;
    created_m = 1;
  }
  if (surface == nullptr) {
    Annotation_overlay::set(nullptr, x, y, width, height);
    return;
  }
  if (manually_calibrated() == 0) return;

  // Multiplied in 64 bits: a pane of 70000 x 70000 has 4.9 billion pixels, more than an int holds.
  const long long area = static_cast<long long>(width) * height;
  strings_m.front()->font_m.size_m =
      get_fontsize(static_cast<int>(std::clamp<long long>(area, 0, INT_MAX)));
  int ascent = 0;
  int descent = 0;
  int text_width = 0;
  surface->get_string_extent(*strings_m.front(), ascent, descent, text_width);
  // An anchor at x = 100 in a pane 400 wide moves to 150 when the pane becomes 600 wide. Without
  // an earlier surface or size the factor is 1 and the anchor stays.
  if (placed_m != 0) {
    // The same relative place in a resized pane.
    const double fx = had_surface && old_width > 0 ? static_cast<double>(width) / old_width : 1.0;
    const double fy =
        had_surface && old_height > 0 ? static_cast<double>(height) / old_height : 1.0;
    origin_m = QK_Point(to_int(origin_m.x_m * fx), to_int(origin_m.y_m * fy));
  } else {
    placed_m = 1;
    const Calibration_store* store =
        im_view_m != nullptr ? im_view_m->get_calibration_store() : nullptr;
    double fx = 0.0;
    double fy = 0.0;
    if (store != nullptr && store->get_warning_position(fx, fy) != 0) {
      // Rounded: a place recorded from whole pixels comes back exactly,
      // where truncating 0.29 * 400 = 115.99... would move it a pixel.
      origin_m = QK_Point(to_int(std::round(width * fx)), to_int(std::round(height * fy)));
    } else {
      // The default fraction marks the middle of the text: width 400, fraction 0.5 and a text of
      // 120 give 200 - 60 = 140. Vertically it marks the baseline.
      origin_m = QK_Point(to_int(width * static_cast<double>(default_x_m) - text_width / 2),
                          to_int(height * static_cast<double>(default_y_m)));
    }
  }
  clamp_and_record(width, height);
  Annotation_overlay::set(surface, x, y, width, height);
}

void Calibration_display_overlay::draw() {
  if (manually_calibrated() == 0) return;
  // The anchor stays inside the pane it was laid out in; a surface shared
  // by several panes says nothing about that pane's size.
  if (output_m != nullptr && im_view_m != nullptr)
    clamp_and_record(viewport_width_m, viewport_height_m);
  Annotation_overlay::draw();
}

int Calibration_display_overlay::pick_test(int x, int y) {
  if (created_m == 0 || manually_calibrated() == 0) return 0;
  const int hit = Annotation_overlay::pick_test(x, y);
  frame_hit_m = 1;  // moved, never edited
  return hit;
}

int Calibration_display_overlay::button_press(int x, int y, int button, int state,
                                              unsigned int flags, void*) {
  // Before set() has created the text there is nothing to grab, so the press only unpicks the
  // overlay and has the view deactivate it.
  if (created_m == 0) {
    if (im_view_m == nullptr) {
      qk_log(qk_log_level::error, "Calibration_display_overlay::button_press",
             "Image view not accessible.");
      return 0;
    }
    picked_m = 0;
    im_view_m->deactivate_overlay(this);
    moving_m = 0;
    return 0;
  }
  return Annotation_overlay::button_press(x, y, button, state, flags, nullptr);
}

int Calibration_display_overlay::key_press(int, int, QK_KEY, unsigned char, int, unsigned int,
                                           unsigned int, unsigned int, void*) {
  // A warning the user could delete or type over would no longer warn.
  return 0;
}
