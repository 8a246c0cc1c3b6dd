// The facts that place an image in its series (identifiers, Image Type,
// Modality, Instance Number, Slice Thickness) and, for files that give them
// per frame (the functional groups of enhanced multi-frame images), each
// frame's plane position, orientation, pixel measures, rescale and window.
#pragma once

#include <vector>

#include "viewer/dicom_image_facts.h"

class DcmItem;

void read_series_facts(DcmItem* dataset, Dicom_image_facts& facts);

// One entry per frame of `facts.frame_count_m` when the data set has frame
// functional groups, each the file's facts with the frame's own values;
// empty otherwise.
std::vector<Dicom_image_facts> read_frame_facts(DcmItem* dataset, const Dicom_image_facts& facts);
