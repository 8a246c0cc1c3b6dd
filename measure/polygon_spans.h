// Scan conversion of a closed polygon into the runs of pixels it covers.
//
// The polygon is prepared edge by edge: horizontal edges are dropped, and
// where two consecutive edges run the same way in y the second one starts
// one row later, so that a vertex the outline passes through is met once
// per row while a vertex at a local extreme in y is met twice (the apex of
// a triangle gives a run of one pixel). An edge of a single row that
// continues the previous one keeps only the crossing at its end. Each row's
// crossings are paired
// left to right; pixels from the left to the right crossing of a pair are
// inside, both included.
#pragma once

#include <cstdint>
#include <vector>

#include "host/qk_types.h"
#include "measure/pixel_span.h"

// One prepared edge; its line is y = slope * x + intercept. `direction_m`
// is the way the original edge runs in y: +1 down, -1 up.
struct Poly_edge {
  QK_Point start_m;
  QK_Point end_m;
  double slope_m = 0.0;
  double intercept_m = 0.0;
  int direction_m = 0;
};

enum class Polygon_scan_result { ok, not_enough_edges, odd_intersections };

// Slope of the edge's line; vertical edges get the conventional 1000000.0.
void set_slope(Poly_edge& edge);
void set_intercept(Poly_edge& edge);

class Polygon_scanner {
 public:
  // Replaces `spans` with the runs of the polygon given by `edges` (already
  // in the pixel grid of a width x height image, edge i ending where edge
  // i + 1 starts), clipped to the grid. On failure `spans` is empty.
  Polygon_scan_result scan(const std::vector<QK_Line>& edges, int width, int height,
                           Pixel_span_list& spans);

  // The prepared edges of the last scan.
  const std::vector<Poly_edge>& poly_edges() const { return poly_edges_m; }

 private:
  void prepare(const std::vector<QK_Line>& edges);
  void close_outline();
  // The crossings of row y, ascending with duplicates kept.
  void get_intersections(int y);

  // An edge whose rows include the current row, with what its crossings
  // need held next to its crossing of that row (+infinity when it has none).
  struct Active_edge {
    double x = 0.0;
    double intercept = 0.0;
    double slope = 0.0;
    double inverse_slope = 0.0;
    int x_lo = 0;
    int x_hi = 0;
    int last_row = 0;
    bool vertical = false;
  };
  static Active_edge activate(const Poly_edge& e);
  static double crossing(const Active_edge& a, int y);

  std::vector<Poly_edge> poly_edges_m;
  std::vector<std::int64_t> intersections_m;
  std::vector<int> by_first_row_m;    // edge indices by their upper row
  std::vector<Active_edge> active_m;  // kept in the order of the last row's crossings
};
