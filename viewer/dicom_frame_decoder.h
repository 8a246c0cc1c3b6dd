// Decodes one frame of a DICOM data set through DCMTK's image module, which
// reads every layout it renders (1 to 32 bits, signed or not, planar or
// interleaved colour, YBR and palette colour, any transfer syntax it has a
// decoder for), reading only the frame's part of the pixel data.
#pragma once

#include <string>

#include "viewer/dicom_image_facts.h"
#include "viewer/pixel_buffer.h"

class DcmItem;

// Grey frames: the stored values in the smallest storage type that holds
// them (8-bit unsigned, 16-bit unsigned or signed, else 32-bit signed).
// Colour frames: 8-bit red, green, blue as DCMTK displays them. False with
// `why` when the frame cannot be decoded.
bool decode_dicom_frame(DcmItem* dataset, const Dicom_image_facts& facts, int frame,
                        Pixel_buffer& pixels, std::string& why);
