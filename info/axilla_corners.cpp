/*
 * Turns displayed direction letters into two corners of the same pane edge. find_axilla_corners()
 * first looks for the anterior edge, then axilla_at_far_end() reads the letters of the other axis
 * to tell which end of that edge is nearer the axilla.
 */
#include "info/axilla_corners.h"

namespace {

enum class Edge { right, left, bottom, top };

int corner(bool top, bool right) { return (top ? 0 : 2) + (right ? 1 : 0); }

// Whether the axilla lies at the far end (bottom, or right) of the axis
// whose letters are `letters`.
bool axilla_at_far_end(const std::string& letters, const std::string& laterality) {
  // The order matters: head or foot outranks the side letters, so "FR" with laterality "R" gives
  // false.
  const auto has = [&](char c) { return letters.find(c) != std::string::npos; };
  if (has('H')) return true;
  if (has('F')) return false;
  if (has('L') && laterality == "L") return true;
  if (has('R') && laterality == "R") return true;
  return false;
}

}  // namespace

Axilla_corners find_axilla_corners(const std::string& rightward, const std::string& downward,
                                   const std::string& laterality) {
  Axilla_corners corners;
  Edge anterior;
  if (rightward == "A") {
    anterior = Edge::right;
  } else if (rightward == "P") {
    anterior = Edge::left;
  } else if (downward == "A") {
    anterior = Edge::bottom;
  } else if (downward == "P") {
    anterior = Edge::top;
  } else {
    // An empty laterality takes the same left-hand corners as "R".
    const bool left_breast = laterality == "L";
    corners.opposite = left_breast ? 1 : 0;
    corners.diagonal = left_breast ? 3 : 2;
    return corners;
  }
  corners.anterior_found = true;
  const bool vertical_edge = anterior == Edge::right || anterior == Edge::left;
  // For "A" rightward and "FR" downward, far is false, which gives corners 1 and 3.
  const bool far = axilla_at_far_end(vertical_edge ? downward : rightward, laterality);
  if (vertical_edge) {
    const bool right = anterior == Edge::right;
    corners.opposite = corner(!far, right);
    corners.diagonal = corner(far, right);
  } else {
    const bool top = anterior == Edge::top;
    corners.opposite = corner(top, far);
    corners.diagonal = corner(top, !far);
  }
  return corners;
}
