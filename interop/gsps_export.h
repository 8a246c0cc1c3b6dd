// A view's annotations and display as a Grayscale Softcopy Presentation
// State, through DCMTK's presentation-state module: every figure's graphic
// and text objects in image pixel coordinates on the graphic layer of its
// stored type, and the view's displayed area, turn, mirror and window.
//
// Graphic objects, by figure:
//   line, distance        POLYLINE of the two ends
//   arrow                 POLYLINE tail-tip, then POLYLINE head corner-tip-corner
//   circle, stat circle   CIRCLE of the centre and the rim point
//   ellipse               ELLIPSE of its major, then minor axis ends
//   polyline              POLYLINE of the vertices
//   region                POLYLINE of the vertices, closed (the first repeated)
//   point                 POINT
//   angle                 POLYLINE of each line, the first line first
// Texts are text objects anchored at their anchor; a measurement's result
// label is a text object anchored where the label stands. Coordinates are
// DICOM's: pixel i covers [i, i + 1), so a pixel's centre is i + 0.5.
#pragma once

#include <string>
#include <vector>

class DcmFileFormat;
struct View_scene;

struct Gsps_export_options {
  std::string creator;  // Content Creator's Name: the user, when known
};

// Fills `file`. False with `error` when the image cannot carry a
// presentation state (no UIDs, colour, not decodable); `notes` tells what
// was written differently from the view.
bool export_presentation_state(const View_scene& scene, const Gsps_export_options& options,
                               DcmFileFormat& file, std::vector<std::string>& notes,
                               std::string& error);
