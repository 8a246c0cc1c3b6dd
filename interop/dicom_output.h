// Small pieces of writing DICOM objects: a Decimal String for a measured
// value, the bytes of a whole file, and a UID derived from names.
#pragma once

#include <string>
#include <string_view>

class DcmFileFormat;

// The value as a Decimal String: a whole number as such, any other the
// shortest text that reads back as the same double or, when that needs more
// than the 16 characters a DS holds, the closest text that fits.
std::string decimal_string(double value);

// The file (meta header and data set, explicit VR little endian) as bytes.
// False with `error` when DCMTK cannot write it.
bool dicom_file_bytes(DcmFileFormat& file, std::string& bytes, std::string& error);

// A UID of the form 2.25.<128-bit number> derived from `name`: the same name
// gives the same UID, different names different UIDs (as far as a 128-bit
// hash tells them apart). For identifiers that must stay the same from one
// export to the next, such as a measurement's tracking UID.
std::string derived_uid(std::string_view name);
