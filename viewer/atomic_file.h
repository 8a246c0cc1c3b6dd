// Replacing one file so that readers see either the old or the complete new
// content, never a half-written one (see output_files.h), and reading one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "viewer/output_files.h"

// Writes through `write` to a temporary file beside `path` and renames it
// over `path`. On any failure `path` is left as it was, no temporary file
// stays and `error` names the file.
bool replace_file_atomically(const std::string& path, const Output_writer& write,
                             std::string& error);

// The same for a text (or any bytes).
bool write_file_atomically(const std::string& path, std::string_view content, std::string& error);

// The whole content of a file, at most `max_size` bytes; false with `error`
// naming the file when it cannot be read or is larger.
bool read_whole_file(const std::string& path, std::size_t max_size, std::string& content,
                     std::string& error);
