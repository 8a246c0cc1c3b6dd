// Reads the facts of Dicom_image_facts from a DICOM data set. Missing or
// invalid values (non-positive spacings, non-finite numbers) leave the
// default: such a source is simply not present.
#pragma once

#include "viewer/dicom_image.h"

class DcmItem;

void read_dicom_facts(DcmItem* dataset, Dicom_image_facts& facts);
