// Dragging a part of a straight line: one end, the other, or the whole line
// keeping the pointer's offset from the first end. The parts are the
// `where` values of check_line_point.
#pragma once

#include "host/qk_types.h"

enum class Line_part { none = 0, first_end = 1, second_end = 2, whole = 3 };

// The part of `line` that `where` (1, 2 or 3) names; none for other values.
Line_part line_part_of(int where);

// Moves `part` of `line` to p; `whole` moves both ends so that p - grab is
// the new first end. Returns how far the ends that moved went (the first
// end's move for `whole`).
QK_Point move_line_part(QK_Line& line, Line_part part, const QK_Point& p, const QK_Point& grab);
