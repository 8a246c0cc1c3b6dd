#include "overlay/record_keys.h"

#include <cmath>
#include <cstdlib>

#include "host/pipe_overlay.h"
#include "host/qk_log.h"
#include "host/tagparse.h"

bool read_optional_int_key(const Pipe_overlay& record, std::string_view key, int& value) {
  const char* text = record.get_value(key);
  if (text == nullptr) return false;
  value = str2int(text);
  return true;
}

bool read_int_key(const Pipe_overlay& record, std::string_view key, int& value,
                  std::string_view where, std::string_view warning) {
  if (read_optional_int_key(record, key, value)) return true;
  qk_log(qk_log_level::warning, where, warning);
  return false;
}

bool read_double_key(const Pipe_overlay& record, std::string_view key, double& value,
                     std::string_view where, std::string_view warning) {
  const char* text = record.get_value(key);
  if (text == nullptr) {
    qk_log(qk_log_level::warning, where, warning);
    return false;
  }
  const double parsed = std::strtod(text, nullptr);
  value = std::isfinite(parsed) ? parsed : 0.0;
  return true;
}

std::string int_text(int value) { return std::to_string(value); }
