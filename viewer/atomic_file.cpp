/*
 * Writes go through an Output_set that lives for one call and holds one target. Reading measures
 * the file first, so an oversized one is refused before memory is taken for it.
 */
#include "viewer/atomic_file.h"

#include <fstream>

bool replace_file_atomically(const std::string& path, const Output_writer& write,
                             std::string& error) {
  Output_set outputs;
  return outputs.add(path, write, error) && outputs.commit(error);
}

bool write_file_atomically(const std::string& path, std::string_view content, std::string& error) {
  return replace_file_atomically(
      path, [content](Output_stream& out, std::string&) { return out.write(content); }, error);
}

bool read_whole_file(const std::string& path, std::size_t max_size, std::string& content,
                     std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot open file";
    return false;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // tellg gives -1 on failure; the cast below would turn that into a huge size and the wrong
  // message.
  if (size < 0) {
    error = path + ": cannot read file";
    return false;
  }
  if (static_cast<unsigned long long>(size) > max_size) {
    error = path + ": file is larger than " + std::to_string(max_size) + " bytes";
    return false;
  }
  in.seekg(0, std::ios::beg);
  content.assign(static_cast<std::size_t>(size), '\0');
  // An empty file skips the read; a short read fails the stream and counts as an error.
  if (size > 0 && !in.read(content.data(), size)) {
    error = path + ": cannot read file";
    return false;
  }
  return true;
}
