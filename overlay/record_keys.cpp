/*
 * Turns the text values of a stored record into numbers. The integer readers build on one another:
 * the optional one parses, the next adds the log entry for a missing key, and the coordinate
 * reader adds the clamp. An absent key returns false before the output is written, so a default
 * set by the caller survives.
 */
#include "overlay/record_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/pipe_overlay.h"
#include "host/tagparse.h"

bool read_optional_int_key(const Pipe_overlay& record, std::string_view key, int& value) {
  const char* text = record.get_value(key);
  if (text == nullptr) return false;
  value = str2int(text);
  return true;
}

bool read_int_key(const Pipe_overlay& record, std::string_view key, int& value,
                  std::string_view where, std::string_view message, int level) {
  if (read_optional_int_key(record, key, value)) return true;
  qk_log(level, where, message);
  return false;
}

bool read_coordinate_key(const Pipe_overlay& record, std::string_view key, int& value,
                         std::string_view where, std::string_view message, int level) {
  // Leaves before the clamp, so a default outside the coordinate range is kept as it is.
  if (!read_int_key(record, key, value, where, message, level)) return false;
  value = clamp_coordinate(value);
  return true;
}

bool read_double_key(const Pipe_overlay& record, std::string_view key, double& value,
                     std::string_view where, std::string_view warning) {
  const char* text = record.get_value(key);
  if (text == nullptr) {
    qk_log(qk_log_level::warning, where, warning);
    return false;
  }
  const double parsed = std::strtod(text, nullptr);
  // strtod accepts "inf" and "nan" and overflows to infinity on text such as "1e999"; these become
  // 0.0 so that later arithmetic stays finite.
  value = std::isfinite(parsed) ? parsed : 0.0;
  return true;
}

std::string int_text(int value) { return std::to_string(value); }

int clamp_coordinate(long long value) {
  return static_cast<int>(
      std::clamp<long long>(value, -stored_coordinate_limit, stored_coordinate_limit));
}
