// The "nodes" text of a stored point marker: each point as "x:y" (decimal
// integers), joined by ";". Reading is strict: a piece that is not exactly
// two integers around a colon is refused rather than read in part, so a
// damaged record never yields points that were not stored.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/qk_types.h"

// The most points accepted from a stored record; CAD markers have a few
// dozen at most.
inline constexpr std::size_t max_polypoint_points = 10000;

std::string format_polypoint_nodes(const std::vector<QK_Point>& points);

struct Polypoint_nodes {
  std::vector<QK_Point> points;  // coordinates clamped like every stored one
  std::size_t refused = 0;       // malformed pieces
  std::string first_refused;     // the first of them
  bool too_many = false;         // more than max_polypoint_points: no points
};

// Splits at ";" (empty pieces skipped) and reads each piece as "x:y".
Polypoint_nodes parse_polypoint_nodes(std::string_view text);
