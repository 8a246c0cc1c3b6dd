// Turns fuzz input into a stored overlay record. Input that starts with the
// opening delimiter is read as tagged text (each top-level element a key);
// anything else as "key=value" lines (a line without '=' is a key with an
// empty value). Also the helpers that compare and print records.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/pipe_overlay.h"

Pipe_overlay decode_record(std::string_view data, unsigned id);

// The "key=value" lines of a record, the form of the seed files.
std::string record_lines(const Pipe_overlay& record);

// True when both hold the same significant keys with the same texts in the
// same order.
bool same_record(const Pipe_overlay& a, const Pipe_overlay& b);

// Up to `limit` integers read from the record's values that start like a
// number, in order; the targets pick near these coordinates.
std::vector<int> record_numbers(const Pipe_overlay& record, std::size_t limit);
