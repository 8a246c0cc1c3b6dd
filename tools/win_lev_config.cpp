/*
 * Reads the window/level settings and supplies the arithmetic that scales and turns pointer
 * motion. read_win_lev_config starts from the defaults and replaces only what the configuration
 * gives, so its early returns still yield usable values. The depth scale and the motion remapping
 * depend on their arguments alone.
 */
#include "tools/win_lev_config.h"

#include <cmath>
#include <cstdlib>

#include "host/qk_log.h"
#include "host/tagparse.h"
#include "info/modality_section.h"

namespace {

constexpr unsigned depth_reference = 10;
constexpr unsigned max_depth = 32;

}  // namespace

double limited_wl_value(const char* text, double fallback) {
  if (text == nullptr) return fallback;
  const double value = std::atof(text);
  if (!(value > 0.0)) return fallback;  // also NaN
  return value > Win_lev_config::max_value ? Win_lev_config::max_value : value;
}

Win_lev_config read_win_lev_config(Tagparse* config, Image_pipeline* pipe, std::string_view where) {
  Win_lev_config result;
  if (config == nullptr) {
    qk_log(qk_log_level::warning, where, "Parameter config has illegal NULL pointer value.");
    return result;
  }
  Tagparse* section = find_child_section(config, "Window_level");
  if (section == nullptr) {
    qk_log(qk_log_level::warning, where, "No window level definition found");
    return result;
  }
  const Modality_section modality = choose_modality_section(pipe, section, where);
  // Without a modality switch the defaults stand, and Force_absolute_values is not read either.
  // With a switch but no matching section, it still is.
  if (!modality.has_switch) return result;
  if (modality.section != nullptr) {
    result.sensitivity =
        limited_wl_value(modality.section->tag_value("Sensitivity"), result.sensitivity);
    result.fine_multiplier = limited_wl_value(
        modality.section->tag_value("Shift_sensitivity_multiplier"), result.fine_multiplier);
  }
  const Tagparse* absolute = find_child_section(section, "Force_absolute_values");
  result.force_absolute = absolute != nullptr && absolute->get_value() == "1" ? 1 : 0;
  return result;
}

double wl_depth_scale(unsigned depth) {
  if (depth < 1 || depth > max_depth) return 1.0;
  // Both operands are made signed first, because an unsigned difference would wrap for depths
  // below 10. A depth of 8 gives 2^-2 = 0.25, a depth of 12 gives 4.
  return std::ldexp(1.0, static_cast<int>(depth) - static_cast<int>(depth_reference));
}

// Settings 1 to 3 are pure rotations and 4 to 7 include a mirroring. Setting 1 turns (3, 4) into
// (-4, 3), a quarter turn anticlockwise.
Wl_motion remap_wl_motion(int config, Wl_motion m) {
  switch (config) {
    case 1:
      return {-m.v, m.h};
    case 2:
      return {-m.h, -m.v};
    case 3:
      return {m.v, -m.h};
    case 4:
      return {m.h, -m.v};
    case 5:
      return {-m.v, -m.h};
    case 6:
      return {-m.h, m.v};
    case 7:
      return {m.v, m.h};
    default:
      return m;
  }
}
