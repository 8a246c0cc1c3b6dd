// A presentation state's annotations and display on a view's image: its
// graphic and text objects become the matching overlays (made from stored
// records of their types, as the view restores any overlay), its display
// settings the view's.
//
// The objects of the graphic layers this system writes become the overlays
// they came from, measurements included (they measure again on the image):
// the layer names the stored type, and a measurement's text object places
// its label. Objects of other layers become annotations by their graphic
// type: POLYLINE a polyline, CIRCLE a circle, an ELLIPSE whose axes are
// the image's a ellipse, POINT a point, a text object a text annotation.
// What has no overlay type (INTERPOLATED curves, turned ellipses, unknown
// graphic types, filled shapes drawn as outlines) is told in the messages.
#pragma once

#include <string>
#include <vector>

#include "interop/figure.h"
#include "interop/gsps_reader.h"

class Viewer_view;

struct Gsps_import_result {
  int overlays = 0;                   // overlays made
  std::vector<std::string> messages;  // what could not be imported, and why
};

// The figures of the contents (in image pixels), with messages for the
// objects that give none.
std::vector<Figure> figures_of_gsps(const Gsps_contents& contents,
                                    std::vector<std::string>& messages);

// Imports the file at `path` onto the view's active image. False with
// `error` when it cannot be read at all or refers to other images only;
// otherwise every usable object is imported and the result tells the rest.
bool import_gsps(Viewer_view& view, const std::string& path, Gsps_import_result& result,
                 std::string& error);
// The same for contents read already.
void import_gsps_contents(Viewer_view& view, int image_index, const Gsps_contents& contents,
                          Gsps_import_result& result);
