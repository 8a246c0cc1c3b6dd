// Which corners of a mammogram's pane the two axilla blocks go to, from the
// patient directions that point right and down on the screen and the
// breast's laterality: the corner next to the anterior (nipple) edge on the
// axilla side ("opposite axilla"), and the other corner of that edge
// ("diagonal axilla").
#pragma once

#include <string>

// Corners: 0 upper left, 1 upper right, 2 lower left, 3 lower right.
struct Axilla_corners {
  int opposite = 0;
  int diagonal = 2;
  // False when neither screen direction is exactly anterior or posterior;
  // the corners then follow the laterality alone.
  bool anterior_found = false;
};

// `rightward` and `downward` are the displayed direction letters, for
// example "A" and "FR"; `laterality` is "R", "L" or "".
Axilla_corners find_axilla_corners(const std::string& rightward, const std::string& downward,
                                   const std::string& laterality);
