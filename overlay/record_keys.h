// Reading the class keys of a stored record. A missing key logs the
// class's own message and leaves the field as it was.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/qk_log.h"

class Pipe_overlay;

// Stored coordinates are clamped to this magnitude (image or device pixels).
// Real images are far smaller (DICOM rows and columns are 16-bit), and the
// bound keeps every later mapping, shadow offset and hit test of a restored
// shape inside the int range whatever a damaged record holds.
inline constexpr int stored_coordinate_limit = 1 << 20;

// Reads `key` as a decimal integer (atoi-like, saturating) into `value`;
// when absent, logs `message` at `level` (WARNING unless a class logs its
// missing keys as ERROR) from `where` and returns false.
bool read_int_key(const Pipe_overlay& record, std::string_view key, int& value,
                  std::string_view where, std::string_view message,
                  int level = qk_log_level::warning);
// The same for a coordinate, clamped to +-stored_coordinate_limit.
bool read_coordinate_key(const Pipe_overlay& record, std::string_view key, int& value,
                         std::string_view where, std::string_view message,
                         int level = qk_log_level::warning);
// The same for a double (strtod); text that is no number gives 0.0.
bool read_double_key(const Pipe_overlay& record, std::string_view key, double& value,
                     std::string_view where, std::string_view warning);
// Reads an optional integer key silently; false when absent.
bool read_optional_int_key(const Pipe_overlay& record, std::string_view key, int& value);

// One coordinate key of a table read by read_coordinate_keys.
struct Coordinate_key {
  std::string_view key;
  int* value;
  std::string_view message;  // logged when the key is missing
};

// Reads each coordinate key in order (a class's list of geometry keys);
// returns the number of keys found.
template <std::size_t N>
int read_coordinate_keys(const Pipe_overlay& record, const Coordinate_key (&keys)[N],
                         std::string_view where, int level = qk_log_level::warning) {
  int found = 0;
  for (const Coordinate_key& k : keys)
    if (read_coordinate_key(record, k.key, *k.value, where, k.message, level)) ++found;
  return found;
}

// "%d" text of an integer, the form every integer key is stored in.
std::string int_text(int value);
// Clamps a coordinate to +-stored_coordinate_limit.
int clamp_coordinate(long long value);
