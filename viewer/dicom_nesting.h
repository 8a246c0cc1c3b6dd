// A scan of a DICOM file's element structure, run before DCMTK parses it:
// DCMTK reads nested sequences recursively, so a file of a few megabytes of
// sequences inside items inside sequences would exhaust the stack. The scan
// walks the elements iteratively and refuses files nested deeper than any
// real image needs, or in a transfer syntax it cannot walk (deflated).
#pragma once

#include <string>

// Sequences plus items open at once; real images stay far below.
inline constexpr int max_dicom_nesting = 64;

// False with `why` saying what is wrong; a structure the scan cannot follow
// (a length running past the end, for example) is left for DCMTK to refuse.
bool check_dicom_nesting(const std::string& path, int max_depth, std::string& why);
