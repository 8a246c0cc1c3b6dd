// Reads a DICOM file into a Dicom_image through DCMTK: every image the
// viewer accepts (see dicom_file.h). Only the first frame is read.
#pragma once

#include <memory>
#include <string>

#include "viewer/dicom_image.h"

// Registers DCMTK's decoders and encoders once per process and quiets its
// own logging (errors are reported by the callers).
void register_dicom_codecs();

// The image, or null with `error` naming the file and what is wrong with it
// (missing, not DICOM, truncated, undecodable, unsupported layout).
std::unique_ptr<Dicom_image> read_dicom_image(const std::string& path, std::string& error);
