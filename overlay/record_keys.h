// Reading the class keys of a stored record. A missing key logs the
// class's own warning and leaves the field as it was.
#pragma once

#include <string>
#include <string_view>

class Pipe_overlay;

// Reads `key` as a decimal integer (atoi-like, saturating) into `value`;
// when absent, logs `warning` as a WARNING from `where` and returns false.
bool read_int_key(const Pipe_overlay& record, std::string_view key, int& value,
                  std::string_view where, std::string_view warning);
// The same for a double (strtod); text that is no number gives 0.0.
bool read_double_key(const Pipe_overlay& record, std::string_view key, double& value,
                     std::string_view where, std::string_view warning);
// Reads an optional integer key silently; false when absent.
bool read_optional_int_key(const Pipe_overlay& record, std::string_view key, int& value);

// "%d" text of an integer, the form every integer key is stored in.
std::string int_text(int value);
