// The first look at a file given as DICOM, before the structure check and
// DCMTK read it: a file with the "DICM" prefix after the preamble, or a data
// set without a file meta header (DCMTK guesses its transfer syntax from the
// first element) whose first element looks like one. Anything else is "not a
// DICOM file", and a folder says so.
#pragma once

#include <string>

// False with `error` naming the file and the reason.
bool looks_like_dicom(const std::string& path, std::string& error);
