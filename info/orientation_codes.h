// The eight display orientation codes: a label and how each turns the image
// (transposition of the screen axes, mirroring of each screen axis).
#pragma once

#include <array>
#include <string_view>

#include "host/pipe_state.h"

struct Orientation_code {
  std::string_view label;
  bool transposed;         // screen x shows the image's column direction
  bool mirror_horizontal;  // the horizontal direction is reversed
  bool mirror_vertical;    // the vertical direction is reversed
};

inline constexpr std::array<Orientation_code, 8> orientation_codes = {{
    {"TL", false, false, false},
    {"TR", false, true, false},
    {"BL", false, false, true},
    {"BR", false, true, true},
    {"LT", true, false, false},
    {"LB", true, true, false},
    {"RT", true, false, true},
    {"RB", true, true, true},
}};

// The entry of a code, or null for a code outside 0..7.
inline const Orientation_code* find_orientation_code(IM_ORIENT code) {
  return code >= 0 && code < static_cast<int>(orientation_codes.size()) ? &orientation_codes[code]
                                                                        : nullptr;
}
