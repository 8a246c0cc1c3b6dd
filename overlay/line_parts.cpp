/*
 * Turns a hit-test result into a part of a line and moves that part to follow the pointer.
 */
#include "overlay/line_parts.h"

Line_part line_part_of(int where) {
  switch (where) {
    case 1:
      return Line_part::first_end;
    case 2:
      return Line_part::second_end;
    case 3:
      return Line_part::whole;
    default:
      return Line_part::none;
  }
}

QK_Point move_line_part(QK_Line& line, Line_part part, const QK_Point& p, const QK_Point& grab) {
  QK_Point moved;
  switch (part) {
    case Line_part::first_end:
      moved = p - line.first_m;
      line.first_m = p;
      break;
    case Line_part::second_end:
      moved = p - line.second_m;
      line.second_m = p;
      break;
    case Line_part::whole:
      // With p (12, 9), grab (2, 1) and first end (7, 5), the new first end is (10, 8), so moved
      // is (3, 3).
      moved = (p - grab) - line.first_m;
      line += moved;
      break;
    case Line_part::none:
      break;
  }
  return moved;
}
