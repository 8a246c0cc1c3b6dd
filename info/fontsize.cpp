#include "info/fontsize.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "host/image_display.h"
#include "host/qk_log.h"
#include "host/tagparse.h"

namespace {

// Library-wide limits. They are written under the trace lock and read
// without one, so each is atomic; before set_fontsize the defaults apply.
struct Fontsize_limits {
  std::atomic<bool> set{false};
  std::atomic<int> max_size{fontsize_default::max_size};
  std::atomic<int> min_size{fontsize_default::min_size};
  std::atomic<double> highres_scale{fontsize_default::highres_scale};
};

Fontsize_limits& limits() {
  static Fontsize_limits instance;
  return instance;
}

// "%d" as sscanf reads it (blanks, sign, digits), saturating at the int
// range; false when the text holds no number.
bool read_int(const char* text, int& value) {
  if (text == nullptr) return false;
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text) return false;
  if (parsed > INT_MAX) {
    value = INT_MAX;
  } else if (parsed < INT_MIN) {
    value = INT_MIN;
  } else {
    value = static_cast<int>(parsed);
  }
  return true;
}

// "%lf"; infinities and NaN count as unreadable, since a scale factor must
// be a usable number.
bool read_double(const char* text, double& value) {
  if (text == nullptr) return false;
  char* end = nullptr;
  const double parsed = std::strtod(text, &end);
  if (end == text || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

const char* section_value(const Tagparse* section, const char* key) {
  return section != nullptr ? section->tag_value(key) : nullptr;
}

// A product of a size and a scale factor as an int, truncated toward zero
// and saturated instead of overflowing.
int truncate_to_int(double value) {
  if (!(value < static_cast<double>(INT_MAX))) return INT_MAX;
  if (!(value > static_cast<double>(INT_MIN))) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

void set_fontsize(IImage_info_provider* provider) {
  Fontsize_limits& l = limits();
  std::lock_guard<std::recursive_mutex> guard(qk_trace_lock());
  if (l.set.load()) return;

  int max_size = fontsize_default::max_size;
  int min_size = fontsize_default::min_size;
  double highres_scale = fontsize_default::highres_scale;
  if (provider != nullptr) {
    const Tagparse* section = provider->get_config_section("Image_info");
    if (!read_int(section_value(section, "Max_fontsize"), max_size) || max_size < 0)
      max_size = fontsize_default::max_size;
    if (!read_int(section_value(section, "Min_fontsize"), min_size) || min_size < 0 ||
        min_size > max_size)
      min_size = fontsize_default::min_size;
    if (!read_double(section_value(section, "Highres_scale_factor"), highres_scale) ||
        highres_scale < 0.0)
      highres_scale = fontsize_default::highres_scale;
  }
  l.max_size = max_size;
  l.min_size = min_size;
  l.highres_scale = highres_scale;
  l.set = true;
}

void clear_fontsize() {
  Fontsize_limits& l = limits();
  std::lock_guard<std::recursive_mutex> guard(qk_trace_lock());
  l.max_size = fontsize_default::max_size;
  l.min_size = fontsize_default::min_size;
  l.highres_scale = fontsize_default::highres_scale;
  l.set = false;
}

int get_fontsize(const std::string& size, int area, int highres) {
  const Fontsize_limits& l = limits();
  // A negative area is no viewport; it must not reach the square root.
  const double r = std::sqrt(area > 0 ? static_cast<double>(area) : 0.0);
  int base = 0;
  if (size == "small") {
    base = static_cast<int>(0.0088 * r + 5.53);
  } else if (size == "large") {
    base = static_cast<int>(0.021 * r + 2.9);
  } else {
    base = static_cast<int>(0.015 * r + 4.35);
  }
  const int max_size = l.max_size.load();
  const int min_size = l.min_size.load();
  if (base > max_size) base = max_size;
  if (base < min_size) base = min_size;
  const double factor = highres != 0 ? l.highres_scale.load() : 1.0;
  return truncate_to_int(base * factor);
}

int get_fontsize(const std::string& size, int area, Image_display* surface) {
  return get_fontsize(size, area, is_highres_display(surface));
}

int is_highres_display(Image_display* surface) {
  if (surface == nullptr) return 0;
  const Image_display::Device_info* info = surface->get_device_info();
  if (info == nullptr || info->valid_m == 0 || info->mode_count_m < 2) return 0;
  return info->modes_m[1] == 4 ? 1 : 0;
}
