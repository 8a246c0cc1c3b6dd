// Replacing a file so that readers see either the old or the complete new
// content, never a half-written one: the content goes to a temporary file
// in the same directory, which is then renamed over the target.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Calls `write` with the temporary path; when it succeeds, renames the
// temporary file to `path`. On any failure the temporary file is removed,
// `path` is left as it was and `error` names the file.
bool replace_file_atomically(
    const std::string& path,
    const std::function<bool(const std::string& temporary_path, std::string& error)>& write,
    std::string& error);

// The same for a text (or any bytes).
bool write_file_atomically(const std::string& path, std::string_view content, std::string& error);

// The whole content of a file, at most `max_size` bytes; false with `error`
// naming the file when it cannot be read or is larger.
bool read_whole_file(const std::string& path, std::size_t max_size, std::string& content,
                     std::string& error);
