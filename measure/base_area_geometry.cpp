/*
 * Works on the outline as a list of edges that each store both of their end points, so a vertex
 * shared by two edges is present twice. The crossing test serves the checks made while an outline
 * is built or edited. Turning and mirroring take the doubled centre from outline_center(), which
 * keeps the arithmetic in whole numbers.
 */
#include "measure/base_area_geometry.h"

#include <algorithm>

#include "host/qk_assert.h"

namespace {

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// A shared vertex is visited once per edge, so the function must give equal results for equal
// points or the outline would come apart.
template <class F>
void for_each_end(std::vector<QK_Line>& edges, F&& f) {
  for (QK_Line& e : edges) {
    f(e.first_m);
    f(e.second_m);
  }
}

}  // namespace

// Solves for the positions s along a and t along b where the lines meet; both must lie in 0 to 1.
// For (0,0)-(4,4) and (0,4)-(4,0), d is -32 and s and t are both 0.5, so they cross.
bool lines_cross(const QK_Line& a, const QK_Line& b) {
  // Converted before subtracting, so that distant coordinates cannot overflow an int.
  const double ax = static_cast<double>(a.second_m.x_m) - a.first_m.x_m;
  const double ay = static_cast<double>(a.second_m.y_m) - a.first_m.y_m;
  const double bx = static_cast<double>(b.second_m.x_m) - b.first_m.x_m;
  const double by = static_cast<double>(b.second_m.y_m) - b.first_m.y_m;
  const double d = cross(ax, ay, bx, by);
  if (d == 0.0) return false;
  const double sx = static_cast<double>(b.first_m.x_m) - a.first_m.x_m;
  const double sy = static_cast<double>(b.first_m.y_m) - a.first_m.y_m;
  const double s = cross(sx, sy, bx, by) / d;
  const double t = cross(sx, sy, ax, ay) / d;
  return s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0;
}

bool edge_crosses_others(const std::vector<QK_Line>& edges, int i) {
  const int count = static_cast<int>(edges.size());
  if (i < 0 || i >= count) return false;
  const int next = next_edge_index(i, count);
  const int previous = previous_edge_index(i, count);
  for (int k = 0; k < count; ++k) {
    // Neighbours share an end point, which lines_cross() would report as a touch. With four edges
    // and i = 0 only edge 2 is tested; a triangle has nothing to test.
    if (k == i || k == next || k == previous) continue;
    if (lines_cross(edges[static_cast<std::size_t>(i)], edges[static_cast<std::size_t>(k)]))
      return true;
  }
  return false;
}

QK_Point outline_center(const std::vector<QK_Line>& edges, bool half) {
  if (edges.empty()) return {};
  QK_Point ul = edges.front().first_m;
  QK_Point lr = ul;
  for (const QK_Line& e : edges)
    for (const QK_Point& p : {e.first_m, e.second_m}) {
      ul = {std::min(ul.x_m, p.x_m), std::min(ul.y_m, p.y_m)};
      lr = {std::max(lr.x_m, p.x_m), std::max(lr.y_m, p.y_m)};
    }
  // For a box from (0,0) to (4,3) the right side moves to 5, giving a doubled centre of (5,3), or
  // (2,1) with half. Equal parities make the halvings in turn_outline() exact.
  if ((lr.x_m - ul.x_m) % 2 != (lr.y_m - ul.y_m) % 2) ++lr.x_m;
  QK_PRECONDITION(((lr.x_m - ul.x_m) % 2) == ((lr.y_m - ul.y_m) % 2),
                  "((rect.lr_m.x_m - rect.ul_m.x_m) % 2) == ((rect.lr_m.y_m - rect.ul_m.y_m) % 2)");
  const QK_Point doubled = ul + lr;
  if (!half) return doubled;
  return {doubled.x_m / 2, doubled.y_m / 2};
}

void turn_outline(std::vector<QK_Line>& edges, QK_Point o, int quarter_turns) {
  // Whole rounds drop out: five quarter turns act as one. About the doubled centre (5,3), the
  // point (0,0) goes to (4,-1).
  for (int turn = 0; turn < quarter_turns % 4; ++turn) {
    for_each_end(edges, [o](QK_Point& p) {
      const int dx = -2 * p.y_m;
      const int dy = -2 * p.x_m;
      QK_PRECONDITION(((o.x_m + o.y_m + dx) % 2) == 0, "((origo.x_m + dx) % 2) == 0");
      QK_PRECONDITION(((o.y_m - o.x_m - dy) % 2) == 0, "((origo.y_m - dy) % 2) == 0");
      p = {(o.x_m + o.y_m + dx) / 2, (o.y_m - o.x_m - dy) / 2};
    });
  }
}

void mirror_outline(std::vector<QK_Line>& edges, QK_Point o, bool vertical) {
  for_each_end(edges, [o, vertical](QK_Point& p) {
    if (vertical)
      p.y_m = o.y_m - p.y_m;
    else
      p.x_m = o.x_m - p.x_m;
  });
}
