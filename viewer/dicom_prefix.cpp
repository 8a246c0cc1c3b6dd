/*
 * Decides from the first 132 bytes whether a file is worth passing on as DICOM. The "DICM" prefix
 * is enough by itself; without it, the first element's group number and, for big endian, its VR
 * have to look right.
 */
#include "viewer/dicom_prefix.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr std::size_t preamble_size = 128;

bool is_known_vr(const unsigned char* p) {
  static constexpr std::array<const char*, 34> vrs = {
      "AE", "AS", "AT", "CS", "DA", "DS", "DT", "FL", "FD", "IS", "LO", "LT",
      "OB", "OD", "OF", "OL", "OV", "OW", "PN", "SH", "SL", "SQ", "SS", "ST",
      "SV", "TM", "UC", "UI", "UL", "UN", "UR", "US", "UT", "UV"};
  for (const char* vr : vrs)
    if (p[0] == static_cast<unsigned char>(vr[0]) && p[1] == static_cast<unsigned char>(vr[1]))
      return true;
  return false;
}

// Groups a data set begins with: the meta information, or the identifying,
// patient and acquisition groups, in either byte order.
bool plausible_first_group(std::uint16_t group) {
  // Odd groups are private ones, and a data set does not start with them here.
  return group >= 0x0002 && group <= 0x0028 && group % 2 == 0;
}

}  // namespace

bool looks_like_dicom(const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = path + ": is a directory, not a DICOM file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open file";
    return false;
  }
  unsigned char head[preamble_size + 4] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  // A file shorter than 132 bytes fails the read, but gcount still tells how many bytes arrived,
  // so a tiny data set can be judged below.
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got == sizeof head && std::memcmp(head + preamble_size, "DICM", 4) == 0) return true;
  if (got >= 8) {
    // Bytes 08 00 give little 0x0008, which passes alone. Bytes 00 08 give little 0x0800, out of
    // range, and big 0x0008, which also needs a VR in bytes 4 and 5.
    const auto little = static_cast<std::uint16_t>(head[0] | head[1] << 8);
    const auto big = static_cast<std::uint16_t>(head[0] << 8 | head[1]);
    // Implicit VR has no VR after the tag; explicit VR has a known one.
    if (plausible_first_group(little) || (plausible_first_group(big) && is_known_vr(head + 4)))
      return true;
  }
  error = path + ": not a DICOM file (no \"DICM\" prefix after the 128-byte preamble, and it " +
          "does not begin like a data set)";
  return false;
}
