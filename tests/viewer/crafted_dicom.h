// DICOM files built to attack the reader: structures nested deep in each
// way DCMTK reads them, and element bytes written by hand where DCMTK would
// not write them. Used by the reader's tests and for the fuzz seeds.
#pragma once

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <cstdint>
#include <string>

// A small valid image, then sequences of Referenced Image Sequence items
// nested `levels` deep, written by DCMTK in `transfer`.
bool write_nested_dicom(const std::string& path, int levels, E_TransferSyntax transfer,
                        E_EncodingType encoding, std::string& error);

// A small valid image in explicit VR (little or big endian) followed by a UN
// element of undefined length holding `levels` items, each with a sequence
// holding the next, in implicit VR little endian as DCMTK reads such an
// element. Without `delimited` the file ends at the innermost item.
bool write_deep_un_dicom(const std::string& path, int levels, bool big_endian, bool delimited,
                         std::string& error);

// A small valid image in implicit VR with defined lengths, with a private
// sequence that only its creator ("DCMTK_ANONYMIZER" in group 0009) makes a
// sequence, nested `levels` deep.
bool write_private_nested_dicom(const std::string& path, int levels, std::string& error);

// A small valid image whose file meta information holds a sequence nested
// `levels` deep.
bool write_meta_sequence_dicom(const std::string& path, int levels, std::string& error);

// A deflated file whose data set holds an element claiming `length` bytes
// beyond the small image, which it does not hold.
bool write_deflated_overlong_dicom(const std::string& path, std::uint32_t length,
                                   std::string& error);

// Explicit VR little endian image whose Rows and Columns differ from the JPEG
// frame it holds (5 rows, 6 columns, lossless), as `rows` x `columns`.
bool write_jpeg_size_mismatch_dicom(const std::string& path, int rows, int columns,
                                    std::string& error);
