// The reference host's side of the CAD overlays: findings read from a CAD SR
// become overlays of an image, with the CAD summary; the pointer's tooltip;
// double clicks offered to the structured-report overlays, which are never
// picked and so never the active overlay.
#pragma once

#include <ostream>
#include <string>

#include "viewer/cad_sr_reader.h"

class QK_Overlay;
class Viewer_view;

// Reads the CAD SR at `path` for the image and shows its findings; tells
// on `out` what it showed and each finding it could not show. The number
// of findings shown (0 also for a file that cannot be read).
int show_cad_sr(Viewer_view& view, int image_index, const std::string& path, std::ostream& out);

// Adds one Mammo_cad_overlay per finding and the CAD summary to the image;
// returns the number of findings added.
int add_cad_findings(Viewer_view& view, int image_index, const Cad_sr_contents& contents);

// The tooltip of the newest overlay of the pane under the surface point
// (x, y) that has one there; false when none has.
bool tooltip_at(Viewer_view& view, int x, int y, std::string& text);

// Offers a double click to the structured-report overlays of the pane under
// (x, y), newest first; the overlay that took it (the view then repaints),
// or null.
QK_Overlay* offer_double_click_to_sr_overlays(Viewer_view& view, int x, int y, int button);
