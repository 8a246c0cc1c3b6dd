// The images a view shows, in indices of its stack. A view's own operations
// take display indices (with slabs one displayed image covers several stack
// images); the reference lines number the images of a stack. These two
// turn what a view shows into stack indices, in one place.
#pragma once

#include "reference/crosshair_position.h"

class Image_view;

// Stack indices first ... last shown by the view: from its first displayed
// image over its tile count, limited to its images, each end widened to the
// stack images it covers. Empty (last < first) when the view shows none.
struct Shown_range {
  int first = 0;
  int last = -1;
  bool empty() const { return last < first; }
  bool contains(int index) const { return index >= first && index <= last; }
};
Shown_range shown_stack_range(const Image_view& view);

// The stack index of a displayed index of the view; negative stays negative.
int to_stack_index(const Image_view& view, int displayed_index);
// The crosshair position with its image turned into a stack index.
Crosshair_position to_stack_index(const Image_view& view, const Crosshair_position& displayed);
