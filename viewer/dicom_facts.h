// Reads the facts of Dicom_image_facts from a DICOM data set. Missing or
// invalid values (spacings outside the physical range below, non-finite
// numbers) leave the default: such a source is simply not present.
#pragma once

#include "viewer/dicom_image.h"

class DcmItem;

// Pixel spacings a real imager can have, in mm: a micrometre to a metre per
// pixel. Outside it a length would read as zeros or as "inf mm".
inline constexpr double min_spacing_mm = 1e-6;
inline constexpr double max_spacing_mm = 1e3;

void read_dicom_facts(DcmItem* dataset, Dicom_image_facts& facts);
