// Pure geometry of the region outline: edge crossings, the centre of the
// outline's bounding box and the quarter turns and mirrorings about it. No
// drawing and no host objects, so each rule can be checked by a table.
#pragma once

#include <vector>

#include "host/qk_types.h"

// True when the two segments cross or touch, end points included. Parallel
// and collinear segments (zero cross product) never count as crossing.
bool lines_cross(const QK_Line& a, const QK_Line& b);

// Index of the edge after / before `i` in a closed outline of `count` edges.
inline int next_edge_index(int i, int count) { return i + 1 >= count ? 0 : i + 1; }
inline int previous_edge_index(int i, int count) { return i <= 0 ? count - 1 : i - 1; }

// True when edge i crosses an edge other than itself and its two neighbours.
bool edge_crosses_others(const std::vector<QK_Line>& edges, int i);

// ul + lr of the bounding box of every edge end, the right side moved out by
// one pixel when the width and height parities differ, so both coordinates
// of the doubled centre have the same parity; with `half` the centre itself
// (each axis halved, truncating). (0, 0) without edges.
QK_Point outline_center(const std::vector<QK_Line>& edges, bool half);

// Turns every edge end `quarter_turns` times clockwise on screen about the
// centre whose doubled coordinates are `doubled_center`:
// (x, y) -> ((O.x + O.y - 2y) / 2, (O.y - O.x + 2x) / 2).
void turn_outline(std::vector<QK_Line>& edges, QK_Point doubled_center, int quarter_turns);
// Mirrors every end: y -> O.y - y when `vertical`, else x -> O.x - x.
void mirror_outline(std::vector<QK_Line>& edges, QK_Point doubled_center, bool vertical);
