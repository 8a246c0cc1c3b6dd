// The per-surface dynamic-update message: the host sends it when the view
// state behind the dynamic lines of the information text (window, zoom ...)
// has changed, and every information overlay laid out on that surface
// redraws just those lines. The name carries the surface's identity in
// full: "image_update_dynamics_" and the surface's address as an unsigned
// decimal number of the pointer's whole width, so no two live surfaces
// share a name.
#pragma once

#include <cstdint>
#include <string>

class Image_display;

inline constexpr const char* dynamics_message_prefix = "image_update_dynamics";

std::string dynamics_message_name(std::uintptr_t surface_identity);
inline std::string dynamics_message_name(const Image_display* surface) {
  return dynamics_message_name(reinterpret_cast<std::uintptr_t>(surface));
}
