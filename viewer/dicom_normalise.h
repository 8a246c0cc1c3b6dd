// Files DCMTK reads with more work than the viewer's structure check can
// follow: data sets without a file meta header (the transfer syntax found
// from the first element, as DCMTK's auto-detection does), meta headers
// without the preamble, and deflated data sets. Each is rewritten as a plain
// file with a preamble, a minimal meta header naming the transfer syntax and
// the data set (inflated when it was deflated), so that the structure check
// and DCMTK read the same bytes in the same way.
#pragma once

#include <cstdint>
#include <string>

// An inflated data set larger than this is refused: memory and disk stay bounded.
inline constexpr std::uint64_t max_inflated_dicom_size = 1ull << 30;

enum class Dicom_file_form {
  plain,      // preamble, "DICM", meta header, data set as stored: read as it is
  rewritten,  // `copy` holds the plain form; the caller removes it
  refused,    // `error` names the file and the reason
};

// `copy` is made beside the system's temporary files.
Dicom_file_form normalise_dicom_file(const std::string& path, std::string& copy,
                                     std::string& error);
