// A walk over a DICOM file's element structure, run before DCMTK parses it:
// DCMTK reads nested sequences recursively, so a file of a few hundred
// kilobytes of sequences inside items inside sequences exhausts the stack.
// The walk reads the file as DCMTK will (the file meta information, the
// transfer syntax it names or DCMTK's guess of it, explicit or implicit VR
// in either byte order, a UN element of undefined length as a sequence in
// implicit VR little endian, the private creators that give private
// elements their VR, deflated data once inflated) but keeps the open
// sequences and items on a stack of its own, and refuses files nested
// deeper than any real image needs.
#pragma once

#include <cstdint>
#include <string>

// Sequences plus items open at once; real images stay far below.
inline constexpr int max_dicom_nesting = 64;

// DCMTK holds a deflated data set inflated in memory; beyond this the file is
// refused before it does.
inline constexpr std::uint64_t max_inflated_dicom_size = std::uint64_t{1} << 30;

// False with `why` saying what is wrong: nested too deep, deflated data that
// inflates beyond the bound or holds an element longer than the rest of it,
// or a sequence in the file meta information. A structure DCMTK's parser
// stops at (a length running past the end, for example) is left for DCMTK to
// report: nothing beyond that point gets parsed.
bool check_dicom_nesting(const std::string& path, int max_depth, std::string& why);
