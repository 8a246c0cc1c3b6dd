// What the DICOM objects carry of one overlay, in the form both directions
// share: its stored type, its geometry in image pixels exactly as its stored
// record holds it, and its texts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/qk_types.h"

enum class Figure_kind {
  line,         // points: the two ends
  arrow,        // points: tail, tip
  circle,       // points: centre, the rim point (centre x + radius, centre y)
  ellipse,      // points: centre, (centre x + x radius, centre y + y radius), radii >= 0
  polyline,     // points: the vertices in order
  point,        // points: the marked pixel
  text,         // points: the anchor; text: the lines joined by '\n'
  distance,     // as a line, with the result label
  angle,        // points: first line's two ends, then the second line's
  region,       // points: the polygon's vertices (closed, the first not repeated)
  stat_circle,  // as a circle, with the result label
};

struct Figure {
  std::string type;  // the stored "type" ("annotation_line", "measure_area", ...)
  Figure_kind kind = Figure_kind::line;
  std::vector<QK_Point> points;   // image pixel indices; pixel i covers [i, i + 1)
  std::string text;               // annotation text or result label, Windows-1252
  std::optional<QK_Point> label;  // where a measurement's result label stands
  std::optional<int> precision;   // decimals of a length or area label, when fixed
};

// Measurements carry a result label; annotations do not.
inline bool is_measurement(Figure_kind kind) {
  return kind == Figure_kind::distance || kind == Figure_kind::angle ||
         kind == Figure_kind::region || kind == Figure_kind::stat_circle;
}
