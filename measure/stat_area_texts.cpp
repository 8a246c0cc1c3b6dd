/*
 * Builds the label lines by passing localized words and values to one printf-style helper, which
 * sizes its buffer to the text; values print without decimals.
 */
#include "measure/stat_area_texts.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "overlay/app_text.h"

std::string format_text(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  // Measuring uses up the argument list it is given, so it runs on a copy and `args` is still
  // unread for the second pass.
  std::va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text;
  // An empty result or a formatting error (negative n) gives an empty string.
  if (n > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    text.assign(buffer.data(), static_cast<std::size_t>(n));
  }
  va_end(args);
  return text;
}

std::string mean_deviation_text(const Application* app, double mean, double deviation) {
  return format_text("%s %-.0f, %s %-.0f", localize_text(app, "Mean:").c_str(), mean,
                     localize_text(app, "Deviation:").c_str(), deviation);
}

std::string region_min_max_text(const Application* app, double min, double max) {
  return format_text("%s/%s %-.0f/%-.0f\n", localize_text(app, "Min").c_str(),
                     localize_text(app, "Max:").c_str(), min, max);
}

std::string circle_min_max_text(const Application* app, double min, double max) {
  return format_text("%s/%s: %-.0f/%-.0f\n", localize_text(app, "Min").c_str(),
                     localize_text(app, "Max").c_str(), min, max);
}
