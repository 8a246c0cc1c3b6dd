// The SVG the metafile player writes, corrected for painting on the
// surface: the platform draws a pen of width 0 (a cosmetic pen) one device
// pixel wide whatever the transform, and no stroke thinner than one device
// pixel; the player writes widths in the drawing's own units. Each stroke
// width is set from the transform in force at its element (`base`, the
// root's user space to surface pixels, then the transforms of the groups
// around it). Shapes are drawn without anti-aliasing, as every other item
// of the surface. Stored pictures come from outside: strokes and texts are
// kept to sizes a pane can show, and a dashed stroke that reaches far
// beyond any pane is drawn solid, so that no picture costs more than a
// moment to draw.
#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

std::string correct_svg_for_surface(std::string_view svg, const cairo_matrix_t& base);

// The transform of an SVG transform list ("matrix(a b c d e f)",
// "translate(x, y)", "scale(...)", "rotate(...)") applied before `outer`;
// false when the list cannot be read (outer is then given back).
bool apply_svg_transform(std::string_view list, const cairo_matrix_t& outer,
                         cairo_matrix_t& result);
