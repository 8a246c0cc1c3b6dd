// The window/level tool's configuration and the pure parts of its mapping
// from pointer motion to window values.
//
//   <Window_level>
//     <Modality_switch>[8,60,CS]</Modality_switch>
//     <CT><Sensitivity>100</Sensitivity><Shift_sensitivity_multiplier>0.2</...></CT>
//     <default>...</default>
//     <Force_absolute_values>1</Force_absolute_values>
//   </Window_level>
#pragma once

#include <string_view>

class Image_pipeline;
class Tagparse;

struct Win_lev_config {
  static constexpr double default_sensitivity = 100.0;
  static constexpr double default_fine_multiplier = 0.2;
  static constexpr double max_value = 5000.0;

  double sensitivity = default_sensitivity;          // 0 < value <= 5000
  double fine_multiplier = default_fine_multiplier;  // 0 < value <= 5000
  int force_absolute = 0;
};

// Reads the tool's configuration (null allowed) for the pipeline's image,
// through the modality-section chooser, logging from `where`.
Win_lev_config read_win_lev_config(Tagparse* config, Image_pipeline* pipe, std::string_view where);

// A configured value as C atof reads it: not above 0 (or not a number)
// gives `fallback`, above 5000 gives 5000.
double limited_wl_value(const char* text, double fallback);

// 2^depth / 2^10: the window moves faster on images with more bits. Only
// depths of 1 to 32 bits are computed; any other depth (0: not known)
// counts as 10 bits (1.0).
double wl_depth_scale(unsigned depth);

// Screen displacement (h rightwards, v upwards) remapped by the view-wide
// setting: 1 to 7 swap and mirror the two axes, other values leave them.
struct Wl_motion {
  double h = 0.0;
  double v = 0.0;
};
Wl_motion remap_wl_motion(int config, Wl_motion motion);
