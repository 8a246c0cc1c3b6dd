// Font sizes that grow with the viewport: every overlay asks for a size
// class ("small", "large", anything else is medium) and the viewport area,
// and gets a size within library-wide limits, enlarged on high-resolution
// surfaces. The limits come from the "Image_info" configuration section.
#pragma once

#include <string>

class Image_display;
class Tagparse;

// The host object that holds the image information configuration.
class IImage_info_provider {
 public:
  virtual ~IImage_info_provider() = default;
  // The configuration section of that name, or null when absent.
  virtual const Tagparse* get_config_section(const std::string& /*name*/) const { return nullptr; }
};

namespace fontsize_default {
inline constexpr int max_size = 40;
inline constexpr int min_size = 6;
inline constexpr double highres_scale = 1.8;
}  // namespace fontsize_default

// Reads the limits once (until clear_fontsize): "Max_fontsize",
// "Min_fontsize" and "Highres_scale_factor" of the provider's "Image_info"
// section; missing or unusable values give the defaults.
void set_fontsize(IImage_info_provider* provider);
// Forgets the limits, so the next set_fontsize reads the configuration again.
void clear_fontsize();

// The font size for `size` and a viewport of `area` device pixels.
int get_fontsize(const std::string& size, int area, int highres);
// The same, high resolution when the surface's device says so.
int get_fontsize(const std::string& size, int area, Image_display* surface);

// 1 when the surface's device description is valid and its second mode is 4.
int is_highres_display(Image_display* surface);
