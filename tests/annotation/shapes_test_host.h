// Pieces shared by the tests of the arrow, circle, ellipse, polyline and
// point annotations, on top of the line tests' fixture: records built from
// key lists and the recorded text of drawing calls.
#pragma once

#include <initializer_list>
#include <string>

#include "host/pipe_overlay.h"
#include "tests/annotation/line_test_host.h"
#include "viewer/recording_display.h"

namespace shapes_test {

using line_test::Overlay_fixture;
using line_test::pane;

inline Pipe_overlay record_of(std::initializer_list<State_dictionary::Entry> entries,
                              unsigned id = 1) {
  Pipe_overlay record(id);
  for (const auto& [key, value] : entries) record.put_value(key, value);
  return record;
}

// "<prefix>_rectangle x1,y1 x2,y2 f1": a filled handle square or its shadow.
inline std::string filled(const std::string& prefix, int x1, int y1, int x2, int y2) {
  return prefix + "_rectangle " + Recording_display::format(QK_Rectangle(x1, y1, x2, y2)) + " f1";
}
inline std::string handle_shadow(const std::string& prefix, QK_Point p) {
  return filled(prefix, p.x_m - 1, p.y_m - 1, p.x_m + 3, p.y_m + 3);
}
inline std::string handle(const std::string& prefix, QK_Point p) {
  return filled(prefix, p.x_m - 2, p.y_m - 2, p.x_m + 2, p.y_m + 2);
}
// "<prefix>_ellipse cx,cy rrx,ry f0": an unfilled ellipse.
inline std::string outline(const std::string& prefix, QK_Point c, int rx, int ry) {
  return prefix + "_ellipse " + Recording_display::format(QK_Ellipse(c, rx, ry)) + " f0";
}
inline std::string line(const std::string& prefix, QK_Line l) {
  return prefix + "_line " + Recording_display::format(l);
}

}  // namespace shapes_test
