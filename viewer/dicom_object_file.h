// Reading a DICOM object that is not an image (a structured report, a
// presentation state) through DCMTK with the image reader's guards: a bound
// on the file's size, the nesting walk before DCMTK's recursive parser, and,
// for a file read only in part, the elements it was reading when it ended
// kept without the values their lengths claim, so nothing allocates what the
// file does not hold.
#pragma once

#include <cstdint>
#include <string>

class DcmFileFormat;

// Loads `path` into `file`. False, with `error` naming the file, when it
// cannot be read at all (missing, larger than `max_size`, nested too deep);
// `what` names the object in that message ("CAD SR"). A file DCMTK reads
// only in part still loads: `damage` then holds DCMTK's reason (empty for a
// whole file), and the caller decides what the part read is worth.
bool load_dicom_object(const std::string& path, std::uintmax_t max_size, const std::string& what,
                       DcmFileFormat& file, std::string& damage, std::string& error);
