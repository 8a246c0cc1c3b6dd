// The note a measurement in physical units carries of how it was derived:
// the spacing source the overlay chose, with the spacing it used.
#pragma once

#include <string>

#include "overlay/spacing_result.h"

class Image_pipeline;

// For example "based on Imager Pixel Spacing (0018,1164) 0.2\0.2 mm divided
// by the Estimated Radiographic Magnification Factor (0018,1114) 1.25:
// 0.16\0.16 mm; without the factor it gives 4 mm2; spacings are
// row\column". A label of two readings shows the imager spacing's too; the
// note gives it, in `unit` ("mm", "mm2").
std::string spacing_note(const Image_pipeline& pipe, const Spacing_measurements& m,
                         const std::string& unit);

// The value the label shows first (the second, in parentheses, of two
// readings is the imager spacing's); false when not calibrated.
bool main_reading(const Spacing_measurements& m, double& value);
