// Reads a DICOM file into a Dicom_image through DCMTK: monochrome images
// with 8 or 16 bits allocated, unsigned or signed, uncompressed or in a
// compressed transfer syntax that DCMTK's registered decoders handle (JPEG,
// JPEG-LS, RLE). Only the first frame is read.
#pragma once

#include <memory>
#include <string>

#include "viewer/dicom_image.h"

// Registers DCMTK's decoders and encoders once per process and quiets its
// own logging (errors are reported by the callers).
void register_dicom_codecs();

// The image, or null with `error` naming the file and what is wrong with it
// (missing, not DICOM, truncated, colour, undecodable, unsupported layout).
std::unique_ptr<Dicom_image> read_dicom_image(const std::string& path, std::string& error);
