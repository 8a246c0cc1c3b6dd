// Checks the JPEG marker structure of compressed pixel data before DCMTK
// decodes it (see jpeg_marker_check.h for why). Every Pixel Data element of
// the data set is checked, nested ones (icon images) included, because
// DCMTK's chooseRepresentation decodes them all.
#pragma once

#include <string>

class DcmItem;

// False with `why` naming the fragment and what is wrong with it. Pixel data
// that is not JPEG or JPEG-LS compressed passes unchecked. Each frame's first
// fragment (the first one, and any beginning with SOI) must hold a complete
// header up to the scan; in T.81 streams the others may only lead with
// well-formed markers. Each frame's header must give the size Rows and
// Columns of the item holding the pixel data say, and there must be as many
// frames as Number of Frames says.
bool check_jpeg_pixel_data(DcmItem* dataset, std::string& why);
