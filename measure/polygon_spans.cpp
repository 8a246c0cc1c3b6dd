#include "measure/polygon_spans.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double vertical_slope = 1000000.0;

// +1 when the edge goes down (growing y), -1 when it goes up.
int direction(const Poly_edge& e) { return e.direction_m; }

// An edge of one row whose start row belongs to the previous edge: what is
// left of it is the crossing at its end.
void keep_end_only(Poly_edge& e) {
  e.start_m = e.end_m;
  set_slope(e);
  set_intercept(e);
}

bool is_horizontal(const Poly_edge& e) { return e.start_m.y_m == e.end_m.y_m; }

int first_row(const Poly_edge& e) { return std::min(e.start_m.y_m, e.end_m.y_m); }
int last_row(const Poly_edge& e) { return std::max(e.start_m.y_m, e.end_m.y_m); }

bool is_vertical(const Poly_edge& e) { return e.start_m.x_m == e.end_m.x_m; }

// std::round (halves away from zero) without a library call or a branch:
// adding the largest double below one half and truncating rounds every
// value the same way.
double round_half_away(double x) { return std::trunc(x + std::copysign(0.49999999999999994, x)); }

}  // namespace

void set_slope(Poly_edge& e) {
  const double dx = static_cast<double>(e.start_m.x_m) - e.end_m.x_m;
  const double dy = static_cast<double>(e.start_m.y_m) - e.end_m.y_m;
  e.slope_m = dx == 0.0 ? vertical_slope : dy / dx;
}

void set_intercept(Poly_edge& e) { e.intercept_m = e.start_m.y_m - e.start_m.x_m * e.slope_m; }

void Polygon_scanner::prepare(const std::vector<QK_Line>& edges) {
  poly_edges_m.clear();
  for (const QK_Line& line : edges) {
    Poly_edge e{line.first_m, line.second_m};
    if (is_horizontal(e)) continue;
    e.direction_m = e.end_m.y_m > e.start_m.y_m ? 1 : -1;
    set_slope(e);
    if (!poly_edges_m.empty() && direction(poly_edges_m.back()) == direction(e)) {
      // The shared vertex belongs to the previous edge only.
      e.start_m.y_m += direction(e);
      set_slope(e);
      if (is_horizontal(e)) {
        // Dropping it and stretching the previous edge to this row, at the
        // previous edge's x, would lose the step this edge makes in x.
        keep_end_only(e);
        poly_edges_m.push_back(e);
        continue;
      }
    }
    set_intercept(e);
    poly_edges_m.push_back(e);
  }
}

void Polygon_scanner::close_outline() {
  Poly_edge& first = poly_edges_m.front();
  const Poly_edge& last = poly_edges_m.back();
  if (direction(last) != direction(first)) return;
  first.start_m.y_m += direction(first);
  set_slope(first);
  if (is_horizontal(first)) {
    keep_end_only(first);
    return;
  }
  set_intercept(first);
}

Polygon_scanner::Active_edge Polygon_scanner::activate(const Poly_edge& e) {
  Active_edge a;
  a.intercept = e.intercept_m;
  a.slope = e.slope_m;
  a.inverse_slope = e.slope_m == 0.0 ? 0.0 : 1.0 / e.slope_m;
  a.x_lo = std::min(e.start_m.x_m, e.end_m.x_m);
  a.x_hi = std::max(e.start_m.x_m, e.end_m.x_m);
  a.last_row = last_row(e);
  a.vertical = is_vertical(e);
  return a;
}

inline double Polygon_scanner::crossing(const Active_edge& a, int y) {
  constexpr double none = std::numeric_limits<double>::infinity();
  if (a.slope == 0.0) return none;
  double x = a.x_lo;
  // A vertical edge meets every row at its own column; the line formula
  // with the conventional slope would drift on very tall edges.
  if (!a.vertical) {
    // The crossing is (y - intercept) / slope rounded. The product with the
    // inverse is within a few units in the last place of that quotient
    // (|x| < 2^22 here, so within 1e-9), and rounds alike unless it lies
    // next to a half: only then is the quotient itself computed.
    const double t = y - a.intercept;
    const double q = t * a.inverse_slope;
    x = round_half_away(q);
    if (std::fabs(std::fabs(q - x) - 0.5) < 1e-6) x = round_half_away(t / a.slope);
  }
  return x >= a.x_lo && x <= a.x_hi ? x : none;
}

void Polygon_scanner::get_intersections(int y) {
  constexpr double none = std::numeric_limits<double>::infinity();
  for (Active_edge& a : active_m) a.x = crossing(a, y);
  // The edges keep the order of the previous row's crossings, which changes
  // little from row to row: an insertion sort then moves almost nothing and
  // its branches are predictable.
  const auto by_x = [](const Active_edge& l, const Active_edge& r) { return l.x < r.x; };
  if (active_m.size() > 64) {
    std::sort(active_m.begin(), active_m.end(), by_x);
  } else {
    for (std::size_t i = 1; i < active_m.size(); ++i) {
      if (!by_x(active_m[i], active_m[i - 1])) continue;
      const Active_edge key = active_m[i];
      std::size_t j = i;
      for (; j > 0 && by_x(key, active_m[j - 1]); --j) active_m[j] = active_m[j - 1];
      active_m[j] = key;
    }
  }
  intersections_m.clear();
  for (const Active_edge& a : active_m) {
    if (a.x == none) break;
    intersections_m.push_back(static_cast<std::int64_t>(a.x));
  }
}

Polygon_scan_result Polygon_scanner::scan(const std::vector<QK_Line>& edges, int width, int height,
                                          Pixel_span_list& spans) {
  spans.clear();
  prepare(edges);
  if (poly_edges_m.size() < 2) return Polygon_scan_result::not_enough_edges;
  close_outline();

  int y_min = poly_edges_m.front().start_m.y_m;
  int y_max = y_min;
  for (const Poly_edge& e : poly_edges_m) {
    y_min = std::min(y_min, first_row(e));
    y_max = std::max(y_max, last_row(e));
  }
  const int row_begin = std::max(y_min, 0);
  const int row_end = std::min(y_max, height - 1);

  by_first_row_m.resize(poly_edges_m.size());
  for (std::size_t i = 0; i < by_first_row_m.size(); ++i) by_first_row_m[i] = static_cast<int>(i);
  std::sort(by_first_row_m.begin(), by_first_row_m.end(), [this](int a, int b) {
    return first_row(poly_edges_m[static_cast<std::size_t>(a)]) <
           first_row(poly_edges_m[static_cast<std::size_t>(b)]);
  });
  active_m.clear();
  std::size_t next = 0;

  for (int y = row_begin; y <= row_end; ++y) {
    while (next < by_first_row_m.size() &&
           first_row(poly_edges_m[static_cast<std::size_t>(by_first_row_m[next])]) <= y) {
      active_m.push_back(activate(poly_edges_m[static_cast<std::size_t>(by_first_row_m[next++])]));
    }
    std::erase_if(active_m, [y](const Active_edge& a) { return a.last_row < y; });
    get_intersections(y);
    if (intersections_m.size() % 2 != 0) {
      spans.clear();
      return Polygon_scan_result::odd_intersections;
    }
    for (std::size_t i = 0; i + 1 < intersections_m.size(); i += 2)
      append_span(spans, y, intersections_m[i], intersections_m[i + 1], width);
  }
  return Polygon_scan_result::ok;
}
