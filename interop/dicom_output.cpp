/*
 * Turns numbers, whole DICOM files and names into the text or bytes that an export stores. The
 * public functions share no state and may be called in any order; the two hash helpers serve the
 * UID derivation alone.
 */
#include "interop/dicom_output.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcostrmb.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t decimal_string_length = 16;

// The cast to an unsigned byte matters: a signed char above 0x7f would extend its sign into the
// upper bits and give another hash, hence another UID, for the same name.
std::uint64_t fnv1a(std::string_view text, std::uint64_t hash) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Spreads every bit of the hash over the whole word (splitmix64's finish),
// so names that differ only at their end give wholly different numbers.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace

std::string decimal_string(double value) {
  if (!std::isfinite(value)) return "0";
  char buffer[64];
  // Whole numbers as such ("3900", not "3.9e+03").
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    // Below 1e15 a whole number has at most 15 digits, so it fits the 16 characters even with a
    // minus sign.
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  // Precision grows until the text reads back exactly or gets too long. 0.1 stops at one digit;
  // 1/3 never reads back in time and keeps "0.33333333333333", 14 digits in 16 characters.
  std::string fitting = "0";
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    const std::string text = buffer;
    if (text.size() > decimal_string_length) break;
    fitting = text;
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return fitting;
}

bool dicom_file_bytes(DcmFileFormat& file, std::string& bytes, std::string& error) {
  bytes.clear();
  std::vector<char> buffer(1 << 16);
  DcmOutputBufferStream out(buffer.data(), static_cast<offile_off_t>(buffer.size()));
  file.transferInit();
  OFCondition status;
  do {
    // EC_StreamNotifyClient means that the buffer is full: it is emptied into the result and the
    // next call goes on where this one stopped. transferInit must come before the first call for
    // that.
    status = file.write(out, EXS_LittleEndianExplicit, EET_ExplicitLength, nullptr, EGL_recalcGL,
                        EPD_noChange, 0, 0, 0, EWM_createNewMeta);
    void* data = nullptr;
    offile_off_t length = 0;
    out.flushBuffer(data, length);
    if (data != nullptr && length > 0) bytes.append(static_cast<const char*>(data), length);
  } while (status == EC_StreamNotifyClient);
  file.transferEnd();
  if (status.bad()) {
    error = std::string("DCMTK cannot write the object (") + status.text() + ")";
    return false;
  }
  return true;
}

std::string derived_uid(std::string_view name) {
  // Two 64-bit hashes of the name with different starting values.
  const unsigned __int128 high = mix(fnv1a(name, 0xcbf29ce484222325ULL));
  const unsigned __int128 low = mix(fnv1a(name, 0x84222325cbf29ce4ULL ^ name.size()));
  unsigned __int128 number = (high << 64) | low;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(number % 10)));
    number /= 10;
  } while (number != 0);
  return "2.25." + digits;
}
